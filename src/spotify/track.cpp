/*
 * Reads track objects of the Web API into `SpotifyTrack` and writes them back out as JSON. Parsing
 * is strict about type, id and name, and lenient about the rest: missing artists, album or length
 * leave the defaults. Each field's type is checked before it is read, so an odd shape yields
 * nothing instead of an exception.
 */
#include "spotify/track.h"

namespace nuvra::spotify {

Json to_json(const SpotifyTrack& t) {
  Json j = Json::object();
  j["id"] = t.id;
  j["title"] = t.title;
  j["artist"] = t.artist;
  j["album"] = t.album;
  j["duration"] = t.duration;
  return j;
}

bool is_spotify_id(std::string_view text) {
  if (text.empty()) return false;
  // Explicit ranges keep the answer independent of the locale. Characters such as "/" or "?" fail,
  // so an accepted id cannot change the address it is put into.
  for (unsigned char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

std::optional<SpotifyTrack> parse_spotify_track(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  // A missing `type` is accepted; only a different string, such as "episode", rejects the object.
  if (auto type = v.find("type"); type != v.end() && type->is_string() && type->get_ref<const std::string&>() != "track")
    return std::nullopt;
  if (auto local = v.find("is_local"); local != v.end() && local->is_boolean() && local->get<bool>()) return std::nullopt;
  auto id = v.find("id");
  if (id == v.end() || !id->is_string() || !is_spotify_id(id->get_ref<const std::string&>())) return std::nullopt;
  SpotifyTrack t;
  t.id = id->get<std::string>();
  if (auto artists = v.find("artists"); artists != v.end() && artists->is_array()) {
    for (const Json& a : *artists) {
      if (!a.is_object()) continue;
      auto name = a.find("name");
      if (name == a.end() || !name->is_string()) continue;
      // Nameless artists add no separator: "A", a nameless one and "B" give "A, B".
      if (!t.artist.empty()) t.artist += ", ";
      t.artist += name->get_ref<const std::string&>();
    }
  }
  auto name = v.find("name");
  if (name == v.end() || !name->is_string()) return std::nullopt;
  t.title = name->get<std::string>();
  if (auto album = v.find("album"); album != v.end() && album->is_object()) {
    auto an = album->find("name");
    if (an != album->end() && an->is_string()) t.album = an->get<std::string>();
  }
  // Milliseconds become seconds with the fraction kept: 215500 gives 215.5.
  if (auto ms = v.find("duration_ms"); ms != v.end() && ms->is_number()) t.duration = ms->get<double>() / 1000.0;
  return t;
}

}  // namespace nuvra::spotify
