/*
 * Covers the start-up restore, which runs in two steps. restore_main_position comes first and
 * leaves main's place in the Dock; restore_windows then opens the windows marked open, places them
 * relative to main, focuses main and clears that place. Reversing the steps would leave the other
 * windows without the restored anchor.
 */
#include "windows/restore.h"

#include <gtest/gtest.h>

#include "windows/aux_windows.h"
#include "window_fixture.h"

namespace nuvra {
namespace {

class Restore : public testing::WindowsTest {};

TEST_F(Restore, MainGoesToItsPlaceAndTheOpenWindowsFollowIt) {
  // The playlist's place comes from the storage port and the other windows' from p, so stored is
  // filled before it is copied.
  stored.playlist = PlaylistLayout{0, 195, 500, 260, true};  // the file place_playlist reads
  StoredLayouts p = stored;
  p.main = MainLayout{300, 200};
  p.eq_open = true;
  p.eq = Offset{440, 0};
  p.turntable_open = true;
  p.lyrics = PlaylistLayout{-420, 0, 420, 500, false};  // stored but closed: not reopened
  p.tube = LibraryLayout{0, 0, 420, 300, true};         // zero offset: default place below main

  ASSERT_TRUE(restore_main_position(app, p.main));
  EXPECT_EQ(dock->restored_main(), (Point{300, 200}));
  restore_windows(app, p);

  EXPECT_EQ(at("main"), (Point{300, 200}));
  EXPECT_EQ(at("playlist"), (Point{300, 395}));
  EXPECT_EQ(info("playlist").width, 500);
  EXPECT_EQ(at("equalizer"), (Point{740, 200}));
  EXPECT_EQ(at("turntable"), (Point{740, 200}));
  EXPECT_EQ(at("tube"), (Point{300, 395}));
  EXPECT_EQ(fw.config_of("tube")->min_width, 200);
  EXPECT_FALSE(fw.window("lyrics"));
  EXPECT_FALSE(fw.window("library"));
  EXPECT_TRUE(info("main").focused);
  EXPECT_EQ(dock->restored_main(), std::nullopt);
  EXPECT_EQ(saves, 0);  // the restore never saves

  // The equaliser opens before the turntable.
  std::vector<std::string> created;
  for (const auto& op : fw.ops())
    if (op.op == "create") created.push_back(op.label);
  EXPECT_EQ(created, (std::vector<std::string>{"main", "playlist", "tube", "equalizer", "turntable"}));
}

TEST_F(Restore, AMainPlaceOffEveryMonitorIsNotApplied) {
  StoredLayouts p;
  p.main = MainLayout{4000, 100};
  p.eq_open = true;
  // True says only that there is a main window, not that the place was used.
  ASSERT_TRUE(restore_main_position(app, p.main));
  restore_windows(app, p);
  EXPECT_EQ(at("main"), (Point{100, 100}));
  EXPECT_EQ(at("equalizer"), (Point{100, 295}));  // placed against main's real place
}

TEST_F(Restore, WithoutAMainWindowNothingHappens) {
  fw.destroy("main");
  EXPECT_FALSE(restore_main_position(app, MainLayout{1, 1}));
  EXPECT_EQ(dock->restored_main(), std::nullopt);
}

TEST_F(Restore, RestoredMainPlaceCountsOnlyWhileTheRestoreRuns) {
  // The origin is a real place, so an unset value has to be std::nullopt and not a zero point.
  dock->set_restored_main(Point{0, 0});
  EXPECT_EQ(main_anchor_position(app), (Point{0, 0}));
  dock->set_restored_main(std::nullopt);
  EXPECT_EQ(main_anchor_position(app), (Point{100, 100}));
}

}  // namespace
}  // namespace nuvra
