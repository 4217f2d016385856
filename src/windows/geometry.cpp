/*
 * Works out in plain numbers how the window group hangs together and where it should move.
 * docked_chain grows a group from the main box by repeated touch tests; on_screen_shift picks one
 * monitor and gets the correction per axis from axis_shift; snap_position tries the neighbours in
 * turn and keeps the smallest displacement. Nothing here stores state or moves a window: callers
 * receive indices, shifts or positions and apply them.
 */
#include "windows/geometry.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace nuvra {

namespace {

constexpr std::int64_t kDockReach = 24;  // edges this far apart still touch
constexpr std::int64_t kSnapReach = 20;

std::int64_t abs64(std::int64_t v) { return v < 0 ? -v : v; }

std::int64_t intersection_area(const Box& b, const platform::Rect& r) {
  const std::int64_t left = std::max<std::int64_t>(b.x, r.x);
  const std::int64_t right = std::min<std::int64_t>(b.right(), std::int64_t{r.x} + r.width);
  const std::int64_t top = std::max<std::int64_t>(b.y, r.y);
  const std::int64_t bottom = std::min<std::int64_t>(b.bottom(), std::int64_t{r.y} + r.height);
  // Both sides are floored at 0 before multiplying; a box apart on both axes would otherwise give
  // two negatives and a positive area.
  return std::max<std::int64_t>(right - left, 0) * std::max<std::int64_t>(bottom - top, 0);
}

// Per axis: start S and extent E of the work area, start A and extent D of the anchor.
std::int64_t axis_shift(std::int64_t s, std::int64_t e, std::int64_t a, std::int64_t d) {
  // A box as large as the area or larger lines up with its start, as does one that begins before
  // it. For an area from 0 to 1920, a box at 1800 that is 400 wide ends at 2200 and is shifted by
  // -280.
  if (e <= d || a < s) return s - a;
  if (a + d > s + e) return (s + e) - (a + d);
  return 0;
}

bool near(std::int64_t a, std::int64_t b) { return abs64(a - b) <= kSnapReach; }

}  // namespace

std::int32_t shifted(std::int32_t v, std::int64_t by) {
  const std::int64_t r = std::int64_t{v} + by;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      r, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

bool touches(const Box& c, const Box& r) {
  const bool across = c.x <= r.right() + kDockReach && c.right() >= std::int64_t{r.x} - kDockReach;
  const bool along = c.y <= r.bottom() + kDockReach && c.bottom() >= std::int64_t{r.y} - kDockReach;
  if (across && (abs64(c.y - r.bottom()) <= kDockReach || abs64(c.bottom() - r.y) <= kDockReach))
    return true;
  return along && (abs64(c.x - r.right()) <= kDockReach || abs64(c.right() - r.x) <= kDockReach);
}

std::vector<std::size_t> docked_chain(const Box& main, const std::vector<Box>& candidates) {
  std::vector<Box> group{main};
  std::vector<std::size_t> left(candidates.size());
  for (std::size_t i = 0; i < left.size(); ++i) left[i] = i;
  std::vector<std::size_t> joined;
  // Stops when a scan adds nothing or no candidate is left. If candidate 0 touches only candidate
  // 1, and 1 touches main, the first scan takes 1 and the second takes 0, giving {1, 0}.
  for (bool found = true; found && !left.empty();) {
    found = false;
    for (auto it = left.begin(); it != left.end(); ++it) {
      const Box& c = candidates[*it];
      if (std::any_of(group.begin(), group.end(), [&](const Box& r) { return touches(c, r); })) {
        joined.push_back(*it);
        group.push_back(c);
        // erase invalidates the iterator, so the loop must be left before it is advanced.
        left.erase(it);
        found = true;
        break;  // scan again from the first remaining candidate
      }
    }
  }
  return joined;
}

std::optional<Point> on_screen_shift(const Box& anchor, const std::vector<platform::Monitor>& monitors) {
  if (monitors.empty()) return std::nullopt;
  const platform::Monitor* best = &monitors.front();
  if (monitors.size() > 1) {
    // Starting below zero lets a monitor with no overlap count, so a box outside all of them goes
    // to the last one.
    std::int64_t best_area = -1;
    for (const auto& m : monitors) {
      const std::int64_t area = intersection_area(anchor, m.work_area);
      if (area >= best_area) {  // a later monitor wins a tie
        best_area = area;
        best = &m;
      }
    }
  }
  const auto& wa = best->work_area;
  const std::int64_t dx = axis_shift(wa.x, wa.width, anchor.x, anchor.w);
  const std::int64_t dy = axis_shift(wa.y, wa.height, anchor.y, anchor.h);
  if (dx == 0 && dy == 0) return std::nullopt;
  return Point{static_cast<std::int32_t>(std::clamp<std::int64_t>(dx, INT32_MIN, INT32_MAX)),
               static_cast<std::int32_t>(std::clamp<std::int64_t>(dy, INT32_MIN, INT32_MAX))};
}

bool point_on_monitor(const std::vector<platform::Monitor>& monitors, Point p) {
  return std::any_of(monitors.begin(), monitors.end(), [&](const platform::Monitor& m) {
    const auto& g = m.geometry;
    return g.x <= p.x && p.x < std::int64_t{g.x} + g.width && g.y <= p.y &&
           p.y < std::int64_t{g.y} + g.height;
  });
}

std::optional<Point> snap_position(const Box& self, const std::vector<Box>& neighbours) {
  const std::int64_t x = self.x, y = self.y, w = self.w, h = self.h;
  std::optional<std::pair<std::int64_t, std::int64_t>> best;
  std::int64_t best_distance = 0;
  for (const Box& n : neighbours) {
    const std::int64_t l = n.x, t = n.y, r = n.right(), b = n.bottom();
    const bool across = x <= r + kSnapReach && x + w >= l - kSnapReach;
    const bool along = y <= b + kSnapReach && y + h >= t - kSnapReach;
    std::int64_t nx = x, ny = y;
    bool held = false;
    // A box at (105, 212) sized 300 by 100, below one at (100, 100) of the same size, has its top
    // 12 from the bottom edge at 200, so ny becomes 200; the left edges then align and the result
    // is (100, 200).
    if (across) {
      if (near(y, b)) {
        ny = b;
        held = true;
      } else if (near(y + h, t)) {
        ny = t - h;
        held = true;
      }
    }
    if (along) {
      if (near(x, r)) {
        nx = r;
        held = true;
      } else if (near(x + w, l)) {
        nx = l - w;
        held = true;
      }
    }
    if (!held) continue;
    if (near(nx, l))
      nx = l;
    else if (near(nx + w, r))
      nx = r - w;
    if (near(ny, t))
      ny = t;
    else if (near(ny + h, b))
      ny = b - h;
    const std::int64_t distance = abs64(nx - x) + abs64(ny - y);
    // Ends the search even if an earlier neighbour had offered a snap, so a window already in
    // place is not pulled away.
    if (distance == 0) return std::nullopt;  // already snapped to this neighbour
    if (!best || distance < best_distance) {
      best = {nx, ny};
      best_distance = distance;
    }
  }
  if (!best) return std::nullopt;
  return Point{shifted(0, best->first), shifted(0, best->second)};
}

}  // namespace nuvra
