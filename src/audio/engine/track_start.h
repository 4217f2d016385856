#pragma once
// Turning a path into a paused, ready-to-play Output on the default device.
#include <memory>
#include <string>

#include "audio/decode/track_info.h"
#include "audio/engine/engine_options.h"
#include "audio/engine/engine_shared.h"
#include "audio/engine/output.h"
#include "common/result.h"

namespace nuvra::audio {

struct StartedTrack {
  Output output;
  TrackInfo info;
};

// `new_track`: a Load (resets the scan results and starts a scan) rather than a move of the
// current track to another device.
Result<StartedTrack> start_track(output::Host& host, const EngineOptions& options,
                                 const std::shared_ptr<EngineShared>& shared,
                                 const std::string& path, bool new_track);

// A local path (not an http:// or https:// address, compared as written).
bool is_local_path(const std::string& path);

}  // namespace nuvra::audio
