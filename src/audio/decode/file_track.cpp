#include "audio/decode/file_track.h"

namespace nuvra::audio {

Result<std::unique_ptr<OpenedTrack>> open_file_track(const std::string& path) {
  // Only a relative path can begin so; "./" keeps it the same file for the system.
  if (path.starts_with("http://") || path.starts_with("https://")) return open_track("./" + path);
  return open_track(path);
}

std::optional<std::vector<std::pair<std::string, std::string>>> container_metadata(const std::string& path,
                                                                                   const std::string&) {
  auto track = open_file_track(path);
  if (!track) return std::nullopt;
  return (*track)->metadata();
}

}  // namespace nuvra::audio
