#include "audio/decode/track_info.h"

#include <cmath>

namespace nuvra::audio {

Json to_json(const TrackInfo& info) {
  Json j = Json::object();
  j["codec"] = info.codec;
  j["sample_rate"] = info.sample_rate;
  j["channels"] = info.channels;
  j["bits_per_sample"] = info.bits_per_sample ? Json(*info.bits_per_sample) : Json(nullptr);
  j["duration_seconds"] = std::isfinite(info.duration_seconds) ? Json(info.duration_seconds) : Json(nullptr);
  j["total_frames"] = info.total_frames;
  return j;
}

}  // namespace nuvra::audio
