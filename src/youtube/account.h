#pragma once
// The stored YouTube account and its file "youtube.json": the user's own OAuth client (its secret
// protected), the refresh token (protected), the channel title, the account's lists and the lists
// pinned by link.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "youtube/oauth/account_list.h"
#include "youtube/oauth/secret_form.h"

namespace nuvra::youtube {

using oauth::List;

struct Stored {
  std::string client_id;                     // trimmed; "" means the built-in client
  std::string client_secret;                 // a secret; "" when none
  std::optional<std::string> refresh_token;  // a secret; present = connected
  std::optional<std::string> channel;
  std::vector<List> lists;
  std::vector<List> pinned;  // kept across sign-outs
  bool operator==(const Stored&) const = default;
};

// The file's text: the six keys in order, indented by two spaces, no trailing newline; both
// secrets in the protected form (an error when it cannot be made: nothing is written in the clear).
Result<std::string> write_account_text(const Stored& account, const oauth::SecretForm& form);

// Lenient about missing and unknown keys, strict about types and repeated keys. A secret that
// cannot be opened reads as absent (an empty client secret, no refresh token).
Result<Stored> read_account_text(std::string_view text, const oauth::SecretForm& form);

}  // namespace nuvra::youtube
