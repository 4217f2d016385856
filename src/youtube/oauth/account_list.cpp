/*
 * Writes lists as JSON objects and reads them back strictly. read_lists stops at the first faulty
 * item, so a caller gets the whole array or an error naming the item's index, and repeated ids are
 * dropped at the end.
 */
#include "youtube/oauth/account_list.h"

#include <unordered_set>

namespace nuvra::oauth {

Json to_json(const List& list) {
  Json j = Json::object();
  j["id"] = list.id;
  j["title"] = list.title;
  j["count"] = list.count;
  return j;
}

Json to_json(const std::vector<List>& lists) {
  Json out = Json::array();
  for (const List& l : lists) out.push_back(to_json(l));
  return out;
}

Result<List> read_list(const Json& v, std::size_t index) {
  const std::string at = "list " + std::to_string(index);
  if (!v.is_object()) return fail(at + " is not an object");
  // Must precede the lookups below, since operator[] on a constant JSON object requires the key to
  // exist.
  for (const char* key : {"id", "title", "count"})
    if (!v.contains(key)) return fail(at + " has no `" + key + "`");
  if (!v["id"].is_string()) return fail(at + ": `id` is not a string");
  if (!v["title"].is_string()) return fail(at + ": `title` is not a string");
  const Json& count = v["count"];
  // A non-negative number may be held as a signed integer, so both kinds are accepted: 5 passes,
  // -1 and 2.0 do not.
  if (!count.is_number_unsigned() && !(count.is_number_integer() && count.get<std::int64_t>() >= 0))
    return fail(at + ": `count` is not an unsigned integer");
  return List{v["id"].get<std::string>(), v["title"].get<std::string>(), v["count"].get<std::uint64_t>()};
}

Result<std::vector<List>> read_lists(const Json& value, const char* key) {
  if (!value.is_array()) return fail(std::string("`") + key + "` is not an array");
  std::vector<List> lists;
  for (std::size_t i = 0; i < value.size(); ++i) {
    auto list = read_list(value[i], i);
    if (!list) return list.take_error();
    lists.push_back(std::move(*list));
  }
  drop_repeated_ids(lists);
  return lists;
}

void drop_repeated_ids(std::vector<List>& lists) {
  std::unordered_set<std::string> seen;
  // insert reports false for an id already seen, so the first list stays: a, b, a becomes a, b.
  std::erase_if(lists, [&](const List& l) { return !seen.insert(l.id).second; });
}

}  // namespace nuvra::oauth
