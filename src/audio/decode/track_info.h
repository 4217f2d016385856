#pragma once
// What opening or probing a track tells about it. `channels` is what the decoding side delivers:
// 1 or 2, because layouts of three or more channels are folded to stereo when the track is opened.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "common/json.h"

namespace nuvra::audio {

// The length of a track that states none (a CBR MP3 without a frame-count header, ADTS, a live
// stream): not a number, so that no reader takes it for a track of no time at all.
inline constexpr double kUnknownLength = std::numeric_limits<double>::quiet_NaN();

struct TrackInfo {
  std::string codec;                       // short name of the codec registry entry, "nieznany" without one
  uint32_t sample_rate = 0;                // Hz
  uint16_t channels = 0;                   // 1 or 2 after the downmix
  std::optional<uint32_t> bits_per_sample; // absent when the stream does not state it
  double duration_seconds = kUnknownLength;  // total_frames / sample_rate; kUnknownLength without a frame count
  uint64_t total_frames = 0;                 // at the track's rate; 0 when the track states no length

  // Two unknown lengths are the same length.
  bool operator==(const TrackInfo& o) const;
};

// {"codec", "sample_rate", "channels", "bits_per_sample" (null when absent), "duration_seconds"
// (null when the length is unknown), "total_frames"} in that order.
Json to_json(const TrackInfo& info);

}  // namespace nuvra::audio
