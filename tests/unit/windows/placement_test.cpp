/*
 * Runs the placement functions against the fake framework, where main stands at (100, 100), 440 x
 * 195, on a monitor with a 1920 x 1040 work area. Stored offsets count from main's corner, and the
 * layouts come from the fixture's stored member through the storage port.
 */
#include "windows/placement.h"

#include <gtest/gtest.h>

#include "window_fixture.h"

namespace nuvra {
namespace {

class Placement : public testing::WindowsTest {};

TEST_F(Placement, TheFirstVisibleWindowIsTheAnchorAndTheOthersKeepTheirOffsets) {
  window_at("tube", 5000, 5000, 420, 300, false);  // hidden: neither anchor nor moved
  window_at("playlist", -100, 900, 440, 300);       // off the left and bottom edges
  window_at("equalizer", 400, 500, 440, 340);
  bring_on_screen(app, {"nothing", "tube", "playlist", "equalizer"});
  // The playlist needs +100 and 900 + 300 - 1040 = 160 px up, and the equalizer gets that same
  // shift although it was on screen already. The unknown label is skipped.
  EXPECT_EQ(at("playlist"), (Point{0, 740}));
  EXPECT_EQ(at("equalizer"), (Point{500, 340}));
  EXPECT_EQ(at("tube"), (Point{5000, 5000}));
}

TEST_F(Placement, NoMonitorsMovesNothing) {
  window_at("playlist", -100, 900, 440, 300);
  fw.set_monitors({});
  bring_on_screen(app, {"playlist"});
  EXPECT_EQ(at("playlist"), (Point{-100, 900}));
}

TEST_F(Placement, YoutubeWebOpensAtItsOffsetOrRightOfMain) {
  window_at("youtube-web", 0, 0, 640, 360, false);
  stored.youtube_web = LibraryLayout{0, 0, 800, 600, true};  // zero offset: ignored
  place_youtube_web(app, "youtube-web");
  EXPECT_EQ(at("youtube-web"), (Point{540, 100}));
  EXPECT_EQ(info("youtube-web").width, 640);

  stored.youtube_web = LibraryLayout{10, 300, 800, 600, true};
  place_youtube_web(app, "youtube-web");
  EXPECT_EQ(at("youtube-web"), (Point{110, 400}));
  EXPECT_EQ(info("youtube-web").width, 800);

  stored.youtube_web = LibraryLayout{-500, 0, 800, 600, true};  // left of every monitor
  place_youtube_web(app, "youtube-web");
  EXPECT_EQ(at("youtube-web"), (Point{540, 100}));
}

TEST_F(Placement, SnapWindowMeetsVisibleNeighboursOnly) {
  window_at("youtube-web", 110, 310, 640, 360);
  // Were it counted, its top at 300 would be a nearer pull than main's bottom at 295, and y would
  // end at 300.
  window_at("playlist", 100, 300, 440, 300, false);  // hidden: no neighbour
  snap_window(app, "youtube-web");
  EXPECT_EQ(at("youtube-web"), (Point{100, 295}));  // under main, left edges aligned
  snap_window(app, "youtube-web");
  EXPECT_EQ(at("youtube-web"), (Point{100, 295}));
}

}  // namespace
}  // namespace nuvra
