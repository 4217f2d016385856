#include "playlist/playlist_snapshot.h"

#include "common/json_writer.h"

namespace nuvra {

PlaylistCurrent current_of(const PlaylistSnapshot& s) {
  PlaylistCurrent c;
  c.current = s.current;
  if (s.current && *s.current < s.entries.size()) c.path = s.entries[*s.current].path;
  return c;
}

Json to_json(const PlaylistSnapshot& s) {
  Json entries = Json::array();
  for (const auto& e : s.entries) entries.push_back(to_json(e));
  Json j = Json::object();
  j["entries"] = std::move(entries);
  j["current"] = s.current ? Json(static_cast<std::uint64_t>(*s.current)) : Json(nullptr);
  j["name"] = s.name ? Json(*s.name) : Json(nullptr);
  return j;
}

Result<std::string> to_json_text(const PlaylistSnapshot& s) {
  std::size_t size = 48;
  for (const auto& e : s.entries) size += e.path.size() + e.title.size() + 64;
  std::string out;
  out.reserve(size);
  out += "{\"entries\":[";
  for (std::size_t i = 0; i < s.entries.size(); ++i) {
    if (i > 0) out += ',';
    if (!append_compact_json(out, s.entries[i])) return fail("niepoprawny UTF-8 w pozycji listy");
  }
  out += "],\"current\":";
  out += s.current ? std::to_string(*s.current) : "null";
  out += ",\"name\":";
  if (!s.name)
    out += "null";
  else if (!append_json_string(out, *s.name))
    return fail("niepoprawny UTF-8 w nazwie listy");
  out += '}';
  return out;
}

Json to_json(const PlaylistCurrent& c) {
  Json j = Json::object();
  j["current"] = c.current ? Json(static_cast<std::uint64_t>(*c.current)) : Json(nullptr);
  j["path"] = c.path ? Json(*c.path) : Json(nullptr);
  return j;
}

}  // namespace nuvra
