#pragma once
// What a handoff offers: the queue entries a phone can take over, fixed when the offer is made.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "playlist/records/entry.h"

namespace nuvra {

struct HandoffTrack {
  std::string name;               // the file's name; empty for a YouTube track
  std::string title;
  std::filesystem::path path;     // the file, or the video link as a path
  std::optional<std::string> youtube;  // the video id of a YouTube track
  double duration = 0;            // may be non-finite
  std::uint64_t size = 0;         // bytes at offer time; 0 for a YouTube track
};

struct ServedList {
  std::string token;  // 32 lower-case hex digits
  std::string name;
  std::vector<HandoffTrack> tracks;
};

// The video id of a YouTube video link; nothing for a playlist link or anything else.
using YoutubeVideoId = std::function<std::optional<std::string>(const std::string& link)>;

// A local entry naming an existing regular file (links followed), or a YouTube video entry;
// nothing for anything else. The extension plays no part.
std::optional<HandoffTrack> track_from_entry(const Entry& entry, const YoutubeVideoId& video_id);

// {"name", "tracks": [{"name", "title", "duration" (null when not finite), "size", "youtube"?}]}
Json manifest_json(const ServedList& list);

}  // namespace nuvra
