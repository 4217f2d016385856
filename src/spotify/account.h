#pragma once
// The stored Spotify account and its file "spotify-account.json": the client id, the refresh
// token (always written protected), the account's name and its lists.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "youtube/oauth/account_list.h"
#include "youtube/oauth/secret_form.h"

namespace nuvra::spotify {

// One of the account's lists: the liked songs ("liked") or a playlist.
using oauth::List;
using oauth::SecretForm;
using oauth::to_json;

struct Stored {
  std::string client_id;                     // "" when none is set
  std::optional<std::string> refresh_token;  // a secret; present = connected
  std::optional<std::string> user;
  std::vector<List> lists;
  bool operator==(const Stored&) const = default;
};

// The file's text: all four keys in order, indented by two spaces.
Result<std::string> write_account_text(const Stored& account, const SecretForm& form);

// Lenient about missing and unknown keys, strict about types and repeated keys. The error is the
// reader's own English description.
Result<Stored> read_account_text(std::string_view text, const SecretForm& form);

}  // namespace nuvra::spotify
