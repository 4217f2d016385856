/*
 * Picks the queue's next index by stepping or from a clock-seeded number, and stores it only once
 * a choice exists. The clock comes in as a function, so a fixed reading gives a repeatable pick.
 */
#include "playlist/shuffle.h"

#include <chrono>

namespace nuvra {

ShuffleClock system_shuffle_clock() {
  return []() -> std::optional<std::uint64_t> {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    if (ns < 0) return std::nullopt;
    return static_cast<std::uint64_t>(ns);
  };
}

std::uint64_t shuffle_value(std::optional<std::uint64_t> clock_nanos) {
  // Xorshift maps zero to zero, so the low bit is set first; readings 6 and 7 both start as 7.
  std::uint64_t x = clock_nanos ? (*clock_nanos | 1u) : 0x9e3779b97f4a7c15ull;
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  return x;
}

std::optional<Entry> advance_current(PlaylistSnapshot& queue, int step, bool shuffle, bool repeat,
                                     const ShuffleClock& clock) {
  const std::size_t n = queue.entries.size();
  if (n == 0) return std::nullopt;
  std::optional<std::size_t> chosen;
  if (shuffle) {
    // A single entry is picked again, since x % (n - 1) below would divide by zero.
    if (n == 1) {
      chosen = 0;
    } else {
      const std::uint64_t x = shuffle_value(clock ? clock() : std::nullopt);
      if (queue.current && *queue.current < n) {
        const std::size_t c = *queue.current;
        const std::size_t r = static_cast<std::size_t>(x % (n - 1));
        // r covers n - 1 slots and skips the current one: n = 5, c = 2 turns r = 0..3 into 0, 1,
        // 3, 4.
        chosen = r < c ? r : r + 1;
      } else {
        chosen = static_cast<std::size_t>(x % n);
      }
    }
  } else {
    // Signed arithmetic so that previous from the first entry goes below zero.
    const long long i = queue.current ? static_cast<long long>(*queue.current) + step : 0;
    // Without a current entry i is 0 whatever the step; past either end without repeat nothing is
    // chosen.
    if (i < 0) {
      if (repeat) chosen = n - 1;
    } else if (static_cast<std::size_t>(i) >= n) {
      if (repeat) chosen = 0;
    } else {
      chosen = static_cast<std::size_t>(i);
    }
  }
  if (!chosen) return std::nullopt;
  queue.current = *chosen;
  return queue.entries[*chosen];
}

}  // namespace nuvra
