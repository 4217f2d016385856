/*
 * Converts the Spotify account between memory and JSON text. Both directions pass the refresh
 * token through the oauth helpers with the caller's SecretForm. The first failing step ends the
 * conversion with its error, so a partly filled account is not returned.
 */
#include "spotify/account.h"

#include "common/json_writer.h"
#include "common/strict_json.h"
#include "youtube/oauth/account_fields.h"

namespace nuvra::spotify {

Result<std::string> write_account_text(const Stored& account, const SecretForm& form) {
  Json j = Json::object();
  j["client_id"] = account.client_id;
  auto token = oauth::refresh_token_json(account.refresh_token, form);
  // A token that cannot be converted stops the write, so no text lacking it is produced.
  if (!token) return token.take_error();
  j["refresh_token"] = std::move(*token);
  j["user"] = oauth::optional_json(account.user);
  j["lists"] = to_json(account.lists);
  return write_json(j);
}

Result<Stored> read_account_text(std::string_view text, const SecretForm& form) {
  auto parsed = parse_strict_json(text);
  if (!parsed) return parsed.take_error();
  const Json& j = *parsed;
  if (!j.is_object()) return fail("the account is not a JSON object");
  Stored s;
  // Each missing key leaves the default of Stored: "{}" reads as an account with an empty client
  // id, no token, no user and no lists.
  if (auto it = j.find("client_id"); it != j.end()) {
    if (!it->is_string()) return fail("`client_id` is not a string");
    s.client_id = it->get<std::string>();
  }
  if (auto it = j.find("refresh_token"); it != j.end()) {
    auto token = oauth::read_refresh_token(*it, form);
    if (!token) return token.take_error();
    s.refresh_token = std::move(*token);
  }
  if (auto it = j.find("user"); it != j.end()) {
    auto user = oauth::optional_text(*it, "user");
    if (!user) return user.take_error();
    s.user = std::move(*user);
  }
  if (auto it = j.find("lists"); it != j.end()) {
    auto lists = oauth::read_lists(*it, "lists");
    if (!lists) return lists.take_error();
    s.lists = std::move(*lists);
  }
  return s;
}

}  // namespace nuvra::spotify
