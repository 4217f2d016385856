/*
 * Turns stream timestamps into frame counts, with negative results clamped to zero.
 */
#include "audio/decode/timestamps.h"

#include <cmath>

#include "common/saturate.h"

namespace nuvra::audio {

uint64_t frames_at(int64_t ts, uint32_t num, uint32_t den, uint32_t rate) {
  if (num == 0 || den == 0) return ts < 0 ? 0 : static_cast<uint64_t>(ts);
  // With a 1/1000 base at 44100 Hz, ts 1500 gives 66150.
  const long double v = std::round(static_cast<long double>(ts) * num / den * rate);
  return v <= 0 ? 0 : saturate_cast<uint64_t>(v);
}

}  // namespace nuvra::audio
