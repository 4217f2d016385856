/*
 * Compares track descriptions and writes them as JSON; both treat any non-finite length as
 * unknown.
 */
#include "audio/decode/track_info.h"

#include <cmath>

namespace nuvra::audio {

bool TrackInfo::operator==(const TrackInfo& o) const {
  // NaN is unequal even to itself, so without the second test a track of unknown length would
  // differ from its own copy.
  const bool same_length = duration_seconds == o.duration_seconds ||
                           (!std::isfinite(duration_seconds) && !std::isfinite(o.duration_seconds));
  return codec == o.codec && sample_rate == o.sample_rate && channels == o.channels &&
         bits_per_sample == o.bits_per_sample && same_length && total_frames == o.total_frames;
}

Json to_json(const TrackInfo& info) {
  Json j = Json::object();
  j["codec"] = info.codec;
  j["sample_rate"] = info.sample_rate;
  j["channels"] = info.channels;
  j["bits_per_sample"] = info.bits_per_sample ? Json(*info.bits_per_sample) : Json(nullptr);
  // JSON numbers cannot express NaN or infinity.
  j["duration_seconds"] = std::isfinite(info.duration_seconds) ? Json(info.duration_seconds) : Json(nullptr);
  j["total_frames"] = info.total_frames;
  return j;
}

}  // namespace nuvra::audio
