#pragma once
// Turning a path into a paused, ready-to-play Output on the default device, or into the next
// track of an Output whose track has ended, on the same running stream.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "audio/decode/opened_track.h"
#include "audio/decode/track_info.h"
#include "audio/engine/engine_options.h"
#include "audio/engine/engine_shared.h"
#include "audio/engine/output.h"
#include "audio/output/output_config.h"
#include "audio/resample/resampler.h"
#include "common/result.h"

namespace nuvra::audio {

// A track opened and matched to the default device, before anything plays it.
struct TrackForDevice {
  std::unique_ptr<OpenedTrack> track;
  TrackInfo info;
  std::shared_ptr<std::atomic<bool>> abort;  // ends the track's transfers
  std::unique_ptr<output::Device> device;
  std::optional<std::string> device_name;
  output::OutputConfig config;
  std::optional<Resampler> resampler;  // when the device runs at another rate
};

Result<TrackForDevice> open_for_device(output::Host& host, const EngineOptions& options,
                                       const std::shared_ptr<EngineShared>& shared,
                                       const std::string& path);

struct StartedTrack {
  Output output;
  TrackInfo info;
};

// A new stream for the opened track, left paused. `new_track`: a Load (resets the scan results
// and starts a scan) rather than a move of the current track to another device.
Result<StartedTrack> start_track(const EngineOptions& options, const std::shared_ptr<EngineShared>& shared,
                                 TrackForDevice opened, const std::string& path, bool new_track);

// open_for_device, then start_track.
Result<StartedTrack> start_track(output::Host& host, const EngineOptions& options,
                                 const std::shared_ptr<EngineShared>& shared,
                                 const std::string& path, bool new_track);

// Whether the opened track can follow on `out`'s stream: the same device in the same rate,
// channel count, sample format and period (a mono track and a stereo one differ only in how the
// callback spreads them).
bool can_follow_on(const Output& out, const TrackForDevice& opened);

// Puts the opened track on `out`, whose track has ended, so that its first sample is written
// right behind the last one of the old track when it plays: the old decoder ends, the new one
// fills the same ring, and the stream, with what the server still holds, is left as it is. None
// (with `opened` untouched) when the old ring still held samples, which only a new stream drops.
Result<std::optional<TrackInfo>> follow_on(Output& out, const EngineOptions& options,
                                           const std::shared_ptr<EngineShared>& shared,
                                           TrackForDevice& opened, const std::string& path);

// A local path (not an http:// or https:// address, compared as written).
bool is_local_path(const std::string& path);

}  // namespace nuvra::audio
