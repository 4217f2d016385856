#pragma once
// The choice of the next current entry: sequential with optional wrap-around, or a random pick that
// never repeats the current entry.
#include <cstdint>
#include <functional>
#include <optional>

#include "playlist/playlist_snapshot.h"

namespace nuvra {

// Nanoseconds since 1970-01-01 UTC (wrapping), or none when the clock reads earlier than that.
using ShuffleClock = std::function<std::optional<std::uint64_t>()>;
ShuffleClock system_shuffle_clock();

// The shuffle's random value for one pick: the clock reading with its lowest bit set (a fixed
// constant before 1970), after one xorshift step.
std::uint64_t shuffle_value(std::optional<std::uint64_t> clock_nanos);

// Moves the queue's current index by `step` (+1 next, -1 previous) or by a random pick; answers a
// copy of the entry that became current, or none (the index is then unchanged).
std::optional<Entry> advance_current(PlaylistSnapshot& queue, int step, bool shuffle, bool repeat,
                                     const ShuffleClock& clock);

}  // namespace nuvra
