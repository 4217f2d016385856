#pragma once
// Tracks of local files for the readers that never go to the network: the clip cutter and the tag
// reader's container road. open_track takes any text beginning "http://" or "https://" for an
// address; these readers are handed file paths, and a stream's address reaching them (the lyrics
// lookup reads the tags of whatever is playing) must not turn into a request.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/decode/opened_track.h"
#include "common/result.h"

namespace nuvra::audio {

// open_track of `path` as a local file, whatever its text looks like.
Result<std::unique_ptr<OpenedTrack>> open_file_track(const std::string& path);

// The container's metadata, then its audio stream's, as (name, value) pairs; nothing when the file
// cannot be opened or probed. Has the shape of the tag reader's container reader: `hint` is not
// needed, since the track takes its hint from the path and the framework compares extensions
// without regard to case.
std::optional<std::vector<std::pair<std::string, std::string>>> container_metadata(const std::string& path,
                                                                                   const std::string& hint);

}  // namespace nuvra::audio
