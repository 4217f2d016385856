#include "spotify/account.h"

#include "common/json_writer.h"
#include "common/strict_json.h"

namespace nuvra::spotify {

Json to_json(const List& list) {
  Json j = Json::object();
  j["id"] = list.id;
  j["title"] = list.title;
  j["count"] = list.count;
  return j;
}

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
  Json lists = Json::array();
  for (const List& l : account.lists) lists.push_back(to_json(l));
  j["lists"] = std::move(lists);
  return write_json(j);
}

namespace {

Result<std::optional<std::string>> optional_text(const Json& v, const char* key) {
  if (v.is_null()) return std::optional<std::string>{};
  if (!v.is_string()) return fail(std::string("`") + key + "` is neither a string nor null");
  return std::optional<std::string>(v.get<std::string>());
}

Result<List> read_list(const Json& v, std::size_t index) {
  const std::string at = "list " + std::to_string(index);
  if (!v.is_object()) return fail(at + " is not an object");
  List l;
  for (const char* key : {"id", "title", "count"})
    if (!v.contains(key)) return fail(at + " has no `" + key + "`");
  if (!v["id"].is_string()) return fail(at + ": `id` is not a string");
  if (!v["title"].is_string()) return fail(at + ": `title` is not a string");
  if (!v["count"].is_number_unsigned() && !(v["count"].is_number_integer() && v["count"].get<std::int64_t>() >= 0))
    return fail(at + ": `count` is not an unsigned integer");
  l.id = v["id"].get<std::string>();
  l.title = v["title"].get<std::string>();
  l.count = v["count"].get<std::uint64_t>();
  return l;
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
    if (!it->is_array()) return fail("`lists` is not an array");
    for (std::size_t i = 0; i < it->size(); ++i) {
      auto list = read_list((*it)[i], i);
      if (!list) return list.take_error();
      s.lists.push_back(std::move(*list));
    }
  }
  return s;
}

}  // namespace nuvra::spotify
