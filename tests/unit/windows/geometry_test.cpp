/*
 * Checks the rectangle arithmetic behind docking, snapping and on-screen placement with plain
 * values, so no window or framework is involved. Boxes and monitor rectangles are x, y, width,
 * height; right and bottom edges are sums. The docking and snapping cases sit on both sides of a
 * limit: a 24 px gap docks and 25 px does not, a 20 px pull snaps and 21 px does not. From the
 * shift and snap functions, std::nullopt means that there is nothing to move.
 */
#include "windows/geometry.h"

#include <gtest/gtest.h>

namespace nuvra {
namespace {

const Box kMain{100, 100, 440, 195};  // right 540, bottom 295

TEST(Touches, EdgesUpTo24PixelsApartTouch) {
  struct Case {
    const char* what;
    Box c;
    bool touches;
  };
  // A box has to be near on both axes and edge to edge. The one above main leaves 100 - (-224 +
  // 300) = 24 px, and the one inside main fails because none of its edges comes within 24 px of
  // main's.
  const Case cases[] = {
      {"flush below", {100, 295, 440, 300}, true},
      {"24 px below", {100, 319, 440, 300}, true},
      {"25 px below", {100, 320, 440, 300}, false},
      {"24 px above", {100, -224, 440, 300}, true},   // bottom 76, main top 100
      {"25 px above", {100, -225, 440, 300}, false},
      {"24 px right", {564, 100, 360, 420}, true},
      {"25 px right", {565, 100, 360, 420}, false},
      {"24 px left", {-284, 100, 360, 420}, true},    // right 76
      {"below, shifted 24 px past main's right edge", {564, 295, 100, 100}, true},
      {"below, shifted 25 px past main's right edge", {565, 295, 100, 100}, false},
      {"beside, 25 px below main's bottom", {540, 320, 100, 100}, false},
      {"overlapping main's middle", {200, 150, 50, 50}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(touches(c.c, kMain), c.touches) << c.what;
}

TEST(DockedChain, WindowsTouchingOnlyADockedWindowDockToo) {
  // The first candidate touches only the second, which touches main: both join, the second first.
  const std::vector<Box> candidates{
      {100, 615, 440, 300},  // below the playlist
      {100, 295, 440, 320},  // the playlist, below main
      {1200, 800, 100, 100}, // far away
  };
  // The result holds indexes into candidates in joining order. A single pass in list order would
  // miss index 0: its top at 615 meets nothing until the playlist, which ends at 295 + 320 = 615,
  // has joined.
  EXPECT_EQ(docked_chain(kMain, candidates), (std::vector<std::size_t>{1, 0}));
  EXPECT_TRUE(docked_chain(kMain, {}).empty());
}

TEST(OnScreenShift, MovesTheAnchorIntoTheWorkArea) {
  const std::vector<platform::Monitor> one{{"a", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0}};
  struct Case {
    const char* what;
    Box anchor;
    std::optional<Point> shift;
  };
  // The limit is the work area, not the full monitor: 900 + 195 = 1095 passes 1040 by 55. A box
  // too wide to fit gets its left edge aligned, from either side.
  const Case cases[] = {
      {"inside", {100, 100, 440, 195}, std::nullopt},
      {"half off the right edge", {1700, 100, 440, 195}, Point{-220, 0}},
      {"below the taskbar", {100, 900, 440, 195}, Point{0, -55}},
      {"above and left", {-50, -10, 440, 195}, Point{50, 10}},
      {"wider than the work area", {300, 100, 2000, 195}, Point{-300, 0}},
      {"wider and left of it", {-300, 100, 2000, 195}, Point{300, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(on_screen_shift(c.anchor, one), c.shift) << c.what;
  EXPECT_EQ(on_screen_shift({0, 0, 10, 10}, {}), std::nullopt);
}

TEST(OnScreenShift, PicksTheMonitorOverlappedMostAndTheLaterOnATie) {
  const std::vector<platform::Monitor> two{
      {"left", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0},
      {"right", {1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}, 1.0},
  };
  // Mostly on the left monitor: pulled back left into it.
  EXPECT_EQ(on_screen_shift({1800, 100, 200, 100}, two), (Point{-80, 0}));
  // Mostly on the right monitor: pushed into it.
  EXPECT_EQ(on_screen_shift({1900, 100, 200, 100}, two), (Point{20, 0}));
  // Outside both work areas (nothing overlaps): the second monitor of the list wins.
  EXPECT_EQ(on_screen_shift({5000, 2000, 200, 100}, two), (Point{3200 - 5200, 1024 - 2100}));
}

TEST(PointOnMonitor, LeftEdgeInRightEdgeOut) {
  const std::vector<platform::Monitor> one{{"a", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0}};
  EXPECT_TRUE(point_on_monitor(one, {0, 0}));
  EXPECT_TRUE(point_on_monitor(one, {1919, 1079}));
  EXPECT_TRUE(point_on_monitor(one, {10, 1060}));  // on the taskbar: the full rectangle counts
  EXPECT_FALSE(point_on_monitor(one, {1920, 10}));
  EXPECT_FALSE(point_on_monitor(one, {10, 1080}));
  EXPECT_FALSE(point_on_monitor(one, {-1, 10}));
  EXPECT_FALSE(point_on_monitor({}, {10, 10}));
}

TEST(SnapPosition, SnapsToTheNearestNeighbourEdge) {
  const Box below{100, 295, 440, 300};
  struct Case {
    const char* what;
    Box self;
    std::vector<Box> neighbours;
    std::optional<Point> to;
  };
  // Each axis is pulled on its own, and by different neighbours if need be: in the last case x
  // moves 560 to 540 and y moves 590 to 595. An edge that already meets a neighbour holds its axis
  // against a pull of 15 px from another.
  const Case cases[] = {
      {"15 px under main, 8 px to the right: stacked and left edges aligned",
       {108, 310, 400, 300}, {kMain}, Point{100, 295}},
      {"21 px under main: out of reach", {100, 316, 400, 300}, {kMain}, std::nullopt},
      {"beside main, 10 px off its right edge, tops 12 px apart",
       {550, 112, 300, 200}, {kMain}, Point{540, 100}},
      {"left of main: right edge meets main's left edge", {-195, 100, 300, 195}, {kMain},
       Point{-200, 100}},
      {"already snapped to one neighbour: stays, though the other would pull it",
       {100, 295, 440, 300}, {{100, 610, 440, 100}, kMain}, std::nullopt},
      {"equal pulls: the earlier neighbour wins",
       {110, 305, 100, 100}, {kMain, {100, 295, 440, 0}}, Point{100, 295}},
      {"off the corner of the lower window: held on both axes", {560, 590, 100, 100},
       {kMain, below}, Point{540, 595}},
  };
  for (const auto& c : cases) EXPECT_EQ(snap_position(c.self, c.neighbours), c.to) << c.what;
}

TEST(Shifted, SaturatesAtThe32BitRange) {
  EXPECT_EQ(shifted(INT32_MAX, 10), INT32_MAX);
  EXPECT_EQ(shifted(INT32_MIN, -10), INT32_MIN);
  EXPECT_EQ(shifted(-5, 10), 5);
}

}  // namespace
}  // namespace nuvra
