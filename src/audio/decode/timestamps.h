#pragma once
// Timestamps of a stream's time base as frames at the track's rate.
#include <cstdint>

namespace nuvra::audio {

// round(rate × ts × num / den), halves away from zero, saturated to [0, UINT64_MAX]; a time base
// with a zero term counts the timestamp itself as frames.
uint64_t frames_at(int64_t ts, uint32_t num, uint32_t den, uint32_t rate);

}  // namespace nuvra::audio
