#include "spotify/account.h"

#include "common/json_writer.h"
#include "common/strict_json.h"

namespace nuvra::spotify {

Result<std::string> write_account_text(const Stored& account, const SecretForm& form) {
  Json j = Json::object();
  j["client_id"] = account.client_id;
  if (account.refresh_token) {
    auto sealed = form.protect(*account.refresh_token);
    if (!sealed) return sealed.take_error();
    j["refresh_token"] = *sealed;
  } else {
    j["refresh_token"] = nullptr;
  }
  j["user"] = account.user ? Json(*account.user) : Json(nullptr);
  j["lists"] = to_json(account.lists);
  return write_json(j);
}

namespace {

Result<std::optional<std::string>> optional_text(const Json& v, const char* key) {
  if (v.is_null()) return std::optional<std::string>{};
  if (!v.is_string()) return fail(std::string("`") + key + "` is neither a string nor null");
  return std::optional<std::string>(v.get<std::string>());
}

}  // namespace

Result<Stored> read_account_text(std::string_view text, const SecretForm& form) {
  auto parsed = parse_strict_json(text);
  if (!parsed) return parsed.take_error();
  const Json& j = *parsed;
  if (!j.is_object()) return fail("the account is not a JSON object");
  Stored s;
  if (auto it = j.find("client_id"); it != j.end()) {
    if (!it->is_string()) return fail("`client_id` is not a string");
    s.client_id = it->get<std::string>();
  }
  if (auto it = j.find("refresh_token"); it != j.end()) {
    auto token = optional_text(*it, "refresh_token");
    if (!token) return token.take_error();
    if (*token) s.refresh_token = form.open(**token);
  }
  if (auto it = j.find("user"); it != j.end()) {
    auto user = optional_text(*it, "user");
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
