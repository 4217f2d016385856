/*
 * Builds status-only sheets and writes a sheet as JSON, the step where a line's time becomes
 * either a number or null.
 */
#include "lyrics/lyrics_sheet.h"

#include <cmath>

namespace nuvra::lyrics {

LyricsSheet lyrics_status(std::string status, std::string track_key, std::string artist, std::string title) {
  LyricsSheet s;
  s.track_key = std::move(track_key);
  s.artist = std::move(artist);
  s.title = std::move(title);
  s.status = std::move(status);
  return s;
}

Json to_json(const LyricsSheet& sheet) {
  Json lines = Json::array();
  for (const LyricLine& l : sheet.lines) {
    Json line = Json::object();
    // JSON has no infinity, and parse_timestamp lets infinite hours or minutes through, so such a
    // line gets the same null as an untimed one.
    line["at"] = l.at && std::isfinite(*l.at) ? Json(*l.at) : Json(nullptr);
    line["text"] = l.text;
    lines.push_back(std::move(line));
  }
  Json out = Json::object();
  out["track_key"] = sheet.track_key;
  out["artist"] = sheet.artist;
  out["title"] = sheet.title;
  out["lines"] = std::move(lines);
  out["synced"] = sheet.synced;
  out["source"] = sheet.source;
  out["status"] = sheet.status;
  return out;
}

}  // namespace nuvra::lyrics
