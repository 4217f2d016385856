/*
 * Converts a `Stored` account to JSON text and back, passing the client secret and refresh token
 * through the caller's `SecretForm`. Writing builds one object and returns the first error instead
 * of a partial text. Reading starts from a default `Stored` and fills in the keys it finds, so an
 * absent key leaves its default, while a value of the wrong type ends the whole read.
 */
#include "youtube/account.h"

#include "common/json_writer.h"
#include "common/strict_json.h"
#include "youtube/oauth/account_fields.h"

namespace nuvra::youtube {

Result<std::string> write_account_text(const Stored& account, const oauth::SecretForm& form) {
  Json j = Json::object();
  j["client_id"] = account.client_id;
  // An empty secret bypasses `protect` and is written as "", the mark by which the reader knows
  // there is nothing to open.
  if (account.client_secret.empty()) {
    j["client_secret"] = "";
  } else {
    auto sealed = form.protect(account.client_secret);
    if (!sealed) return sealed.take_error();
    j["client_secret"] = *sealed;
  }
  auto token = oauth::refresh_token_json(account.refresh_token, form);
  if (!token) return token.take_error();
  j["refresh_token"] = std::move(*token);
  j["channel"] = oauth::optional_json(account.channel);
  j["lists"] = to_json(account.lists);
  j["pinned"] = to_json(account.pinned);
  return write_json(j);
}

namespace {

Result<std::string> text_of(const Json& v, const char* key) {
  if (!v.is_string()) return fail(std::string("`") + key + "` is not a string");
  return v.get<std::string>();
}

}  // namespace

Result<Stored> read_account_text(std::string_view text, const oauth::SecretForm& form) {
  auto parsed = parse_strict_json(text);
  if (!parsed) return parsed.take_error();
  const Json& j = *parsed;
  if (!j.is_object()) return fail("the account is not a JSON object");
  Stored s;
  if (auto it = j.find("client_id"); it != j.end()) {
    auto id = text_of(*it, "client_id");
    if (!id) return id.take_error();
    s.client_id = std::move(*id);
  }
  if (auto it = j.find("client_secret"); it != j.end()) {
    auto secret = text_of(*it, "client_secret");
    if (!secret) return secret.take_error();
    // A secret that fails to open must not fail the read: the lists and the channel are still
    // usable without it.
    if (!secret->empty()) s.client_secret = form.open(*secret).value_or("");
  }
  if (auto it = j.find("refresh_token"); it != j.end()) {
    auto token = oauth::read_refresh_token(*it, form);
    if (!token) return token.take_error();
    s.refresh_token = std::move(*token);
  }
  if (auto it = j.find("channel"); it != j.end()) {
    auto channel = oauth::optional_text(*it, "channel");
    if (!channel) return channel.take_error();
    s.channel = std::move(*channel);
  }
  // Both lists follow the same rules, so the loop pairs a key with the field it fills; the key
  // also goes to `read_lists`.
  for (auto [key, into] : {std::pair{"lists", &s.lists}, std::pair{"pinned", &s.pinned}}) {
    auto it = j.find(key);
    if (it == j.end()) continue;
    auto lists = oauth::read_lists(*it, key);
    if (!lists) return lists.take_error();
    *into = std::move(*lists);
  }
  return s;
}

}  // namespace nuvra::youtube
