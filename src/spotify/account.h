#pragma once
// The stored Spotify account and its file "spotify-account.json": the client id, the refresh
// token (always written protected), the account's name and its lists.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace nuvra::spotify {

// One of the account's lists: the liked songs ("liked") or a playlist.
struct List {
  std::string id;
  std::string title;
  std::uint64_t count = 0;
  bool operator==(const List&) const = default;
};

struct Stored {
  std::string client_id;                     // "" when none is set
  std::optional<std::string> refresh_token;  // a secret; present = connected
  std::optional<std::string> user;
  std::vector<List> lists;
  bool operator==(const Stored&) const = default;
};

Json to_json(const List& list);

// How the refresh token is kept in the file. `protect` gives the protected text form, or an error
// (then the file is not written: the token never goes out in the clear); `open` reads a value of
// the file: the clear value of an earlier version unchanged, a protected one unprotected, nothing
// when it cannot be unprotected.
struct SecretForm {
  std::function<Result<std::string>(const std::string& clear)> protect;
  std::function<std::optional<std::string>(const std::string& stored)> open;
};

// The file's text: all four keys in order, indented by two spaces.
Result<std::string> write_account_text(const Stored& account, const SecretForm& form);

// Lenient about missing and unknown keys, strict about types and repeated keys. The error is the
// reader's own English description.
Result<Stored> read_account_text(std::string_view text, const SecretForm& form);

}  // namespace nuvra::spotify
