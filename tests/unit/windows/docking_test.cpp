#include "windows/docking.h"

#include <gtest/gtest.h>

#include "windows/window_events.h"
#include "windows/window_hooks.h"
#include "window_fixture.h"

namespace nuvra {
namespace {

using platform::WindowEvent;
using platform::WindowEventKind;

class Docking : public testing::WindowsTest {
 protected:
  Docking() {
    dock->now = [this] { return clock; };
    fw.on_window_event = [this](const WindowEvent& e) { on_window_event(app, e); };
  }
  // The window manager moves main while the user drags it.
  void drag_main_to(int x, int y) {
    fw.inject_event(WindowEvent{"main", WindowEventKind::Moved, x, y});
  }
  void event(const std::string& label, WindowEventKind kind) { fw.inject_event(WindowEvent{label, kind}); }

  Dock::Clock::time_point clock{};
};

TEST_F(Docking, WindowsWithin24PixelsFollowTheDraggedMain) {
  // main: (100, 100) 440 x 195, bottom edge 295.
  window_at("playlist", 100, 319, 440, 300);    // 24 px below: docks
  window_at("library", 565, 100, 360, 420);     // 25 px right: stays
  window_at("equalizer", 100, 619, 440, 340);   // touches only the playlist: docks through it
  window_at("lyrics", 540, 300, 100, 100, false);  // touching but hidden
  window_drag_started(app, "main");
  drag_main_to(150, 130);
  EXPECT_EQ(at("playlist"), (Point{150, 349}));
  EXPECT_EQ(at("equalizer"), (Point{150, 649}));
  EXPECT_EQ(at("library"), (Point{565, 100}));
  EXPECT_EQ(at("lyrics"), (Point{540, 300}));
  EXPECT_EQ(dock->docked(), (std::vector<DockedWindow>{{"playlist", 0, 219}, {"equalizer", 0, 519}}));
}

TEST_F(Docking, OnlyADragOfMainMovesTheGroup) {
  window_at("playlist", 100, 295, 440, 300);
  drag_main_to(300, 300);  // a restore or placement: no drag started
  EXPECT_EQ(at("playlist"), (Point{100, 295}));
  window_drag_started(app, "playlist");
  drag_main_to(320, 320);
  EXPECT_EQ(at("playlist"), (Point{100, 295}));
  EXPECT_EQ(save_requests, 2);  // every move of main asks for a save
}

TEST_F(Docking, APauseOver250MsWorksTheDockedSetOutAgain) {
  window_at("playlist", 100, 295, 440, 300);
  window_drag_started(app, "main");
  drag_main_to(110, 100);
  EXPECT_EQ(at("playlist"), (Point{110, 295}));

  fw.set_position("playlist", 900, 700);  // moved away while the burst goes on
  clock += std::chrono::milliseconds(250);
  drag_main_to(120, 100);
  EXPECT_EQ(at("playlist"), (Point{120, 295}));  // same burst: the old set still holds

  fw.set_position("playlist", 900, 700);
  clock += std::chrono::milliseconds(251);
  drag_main_to(130, 100);
  EXPECT_EQ(at("playlist"), (Point{900, 700}));  // new burst: no longer touching
}

TEST_F(Docking, DragEndBringsMainAndItsDockedWindowsOnScreenTogether) {
  window_at("playlist", 100, 295, 440, 300);
  window_drag_started(app, "main");
  drag_main_to(1700, 100);  // main half off the right edge
  window_drag_finished(app, "main");
  EXPECT_EQ(at("main"), (Point{1920 - 440, 100}));
  EXPECT_EQ(at("playlist"), (Point{1920 - 440, 295}));
  EXPECT_FALSE(dock->main_dragging.load());
  EXPECT_TRUE(dock->docked().empty());

  // Another window's drag end pulls back only that window.
  fw.set_position("playlist", -300, 295);
  window_drag_finished(app, "playlist");
  EXPECT_EQ(at("playlist"), (Point{0, 295}));
  EXPECT_EQ(at("main"), (Point{1480, 100}));
}

TEST_F(Docking, MovesOfRememberedWindowsAskForASave) {
  window_at("cassette", 0, 0, 10, 10);
  window_at("tube", 0, 0, 10, 10);
  fw.inject_event(WindowEvent{"cassette", WindowEventKind::Moved, 5, 5});
  EXPECT_EQ(save_requests, 0);
  fw.inject_event(WindowEvent{"tube", WindowEventKind::Moved, 5, 5});
  EXPECT_EQ(save_requests, 1);
}

class GroupMinimise : public Docking {};

TEST_F(GroupMinimise, AnAuxiliaryWindowTakesTheGroupDownAndMainBringsItBack) {
  window_at("playlist", 100, 295, 440, 300);
  window_at("equalizer", 600, 100, 440, 340);
  window_at("library", 600, 500, 360, 420, false);  // hidden: stays hidden
  window_at("youtube-web", 0, 600, 400, 300);        // never part of the group

  event("playlist", WindowEventKind::Minimized);
  EXPECT_TRUE(info("main").minimized);
  event("main", WindowEventKind::Minimized);  // the window manager reports main going down
  EXPECT_TRUE(info("equalizer").minimized);
  EXPECT_FALSE(info("library").minimized);
  EXPECT_FALSE(info("youtube-web").minimized);

  fw.unminimize("main");
  event("main", WindowEventKind::Unminimized);
  EXPECT_FALSE(info("equalizer").minimized);
  // The window that started it has no taskbar button either: it comes back with the group.
  EXPECT_FALSE(info("playlist").minimized);
  EXPECT_FALSE(info("library").visible);
  EXPECT_TRUE(dock->minimised_with_main.empty());
}

TEST_F(GroupMinimise, MinimisingMainTakesOnlyVisibleWindowsAndFocusBringsThemBack) {
  window_at("playlist", 100, 295, 440, 300);
  window_at("tube", 600, 100, 420, 300);
  fw.minimize("tube");  // already down on its own (main was down too then)
  fw.minimize("main");
  event("main", WindowEventKind::Minimized);
  EXPECT_TRUE(info("playlist").minimized);
  EXPECT_EQ(dock->minimised_with_main, (std::vector<std::string>{"playlist"}));

  fw.unminimize("main");
  fw.inject_event(WindowEvent{"main", WindowEventKind::Focused, 0, 0, 0, 0, true});
  EXPECT_FALSE(info("playlist").minimized);
  EXPECT_TRUE(info("tube").minimized);  // exactly the windows minimised with main come back
}

TEST_F(GroupMinimise, ClosingMainSavesOnceThroughTheExitPathAndEnds) {
  fw.request_close("main");
  EXPECT_EQ(final_saves, 1);
  EXPECT_EQ(fw.exit_code(), 0);
  EXPECT_FALSE(fw.window("main"));  // the close is not prevented
}

TEST_F(GroupMinimise, ClosingAnotherWindowDoesNotEndTheProgram) {
  window_at("playlist", 100, 295, 440, 300);
  fw.inject_event(WindowEvent{"playlist", WindowEventKind::CloseRequested});
  EXPECT_EQ(fw.exit_code(), std::nullopt);
}

}  // namespace
}  // namespace nuvra
