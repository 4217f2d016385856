#pragma once
// What opening or probing a track tells about it. `channels` is what the decoding side delivers:
// 1 or 2, because layouts of three or more channels are folded to stereo when the track is opened.
#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"

namespace nuvra::audio {

struct TrackInfo {
  std::string codec;                       // short name of the codec registry entry, "nieznany" without one
  uint32_t sample_rate = 0;                // Hz
  uint16_t channels = 0;                   // 1 or 2 after the downmix
  std::optional<uint32_t> bits_per_sample; // absent when the stream does not state it
  double duration_seconds = 0.0;           // total_frames / sample_rate, 0.0 without a frame count
  uint64_t total_frames = 0;               // at the track's rate; 0 when the track states no length

  bool operator==(const TrackInfo&) const = default;
};

// {"codec", "sample_rate", "channels", "bits_per_sample" (null when absent), "duration_seconds"
// (null only when not finite), "total_frames"} in that order.
Json to_json(const TrackInfo& info);

}  // namespace nuvra::audio
