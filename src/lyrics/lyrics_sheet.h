#pragma once
// The answer of every lyrics lookup: the lines of one track with their times, where they came from
// and a status word.
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"

namespace nuvra::lyrics {

struct LyricLine {
  std::optional<double> at;  // seconds from the start; none for a line without a time
  std::string text;          // a timed line may be empty: a pause
  bool operator==(const LyricLine&) const = default;
};

struct LyricsSheet {
  std::string track_key;  // the path of the queue entry the sheet answers for
  std::string artist;
  std::string title;
  std::vector<LyricLine> lines;  // empty unless status is "ok"
  bool synced = false;
  std::string source;  // "embedded", "file", "lrclib", or "" without lines
  std::string status;  // "ok", "not-found", "instrumental", "missing-tags", "youtube", "empty"
  bool operator==(const LyricsSheet&) const = default;
};

// A sheet that carries only a status: no lines, not synced, no source.
LyricsSheet lyrics_status(std::string status, std::string track_key, std::string artist, std::string title);

// Keys in declaration order; a time that is not finite is written as null.
Json to_json(const LyricsSheet& sheet);

}  // namespace nuvra::lyrics
