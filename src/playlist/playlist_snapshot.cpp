#include "playlist/playlist_snapshot.h"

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

Json to_json(const PlaylistCurrent& c) {
  Json j = Json::object();
  j["current"] = c.current ? Json(static_cast<std::uint64_t>(*c.current)) : Json(nullptr);
  j["path"] = c.path ? Json(*c.path) : Json(nullptr);
  return j;
}

}  // namespace nuvra
