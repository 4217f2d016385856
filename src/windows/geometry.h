#pragma once
// The plane geometry of the window group, free of any window: which windows touch, where a group
// must shift to lie on a monitor's work area, and where a window snaps to its neighbours. Physical
// pixels; a box is a window's outer position and outer size. Sums are worked out in 64 bits.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/framework.h"
#include "windows/dock.h"

namespace nuvra {

struct Box {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  std::int64_t right() const { return std::int64_t{x} + w; }
  std::int64_t bottom() const { return std::int64_t{y} + h; }
};

// Whether `c` touches `r`: stacked above or below, or side by side, with edges at most 24 px apart.
bool touches(const Box& c, const Box& r);

// The candidates that follow `main`, directly or through one another, as indices in the order in
// which they join: each scan takes the first remaining candidate touching any box of the group.
std::vector<std::size_t> docked_chain(const Box& main, const std::vector<Box>& candidates);

// The shift that puts `anchor` inside the work area of the monitor it overlaps most (the later
// monitor wins a tie); none when no shift is needed or there is no monitor.
std::optional<Point> on_screen_shift(const Box& anchor, const std::vector<platform::Monitor>& monitors);

// Whether a monitor's full rectangle (not its work area) holds the point; right and bottom edges
// are outside.
bool point_on_monitor(const std::vector<platform::Monitor>& monitors, Point p);

// Where a window snaps against its neighbours (edges 20 px or less apart meet, then the edges are
// aligned); the nearest snap wins, the earlier neighbour on a tie. None when no neighbour holds it,
// or when it already sits where some neighbour would put it.
std::optional<Point> snap_position(const Box& self, const std::vector<Box>& neighbours);

// Adds a shift to a coordinate without leaving the 32-bit range.
std::int32_t shifted(std::int32_t v, std::int64_t by);

}  // namespace nuvra
