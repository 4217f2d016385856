/*
 * Exercises the windows around the main one: how they are created, toggled, placed, saved and
 * shown. A fake framework stands in for the desktop, and the fixture supplies stored layouts,
 * counts loads and saves and collects the log. Main sits at (100, 100) and measures 440 x 195
 * unless a test resizes it, and the expected points follow from that. Some tests destroy a window
 * in the middle of a call or report a page as ready from a second thread, to check what happens
 * when steps overlap.
 */
#include "windows/aux_windows.h"

#include <gtest/gtest.h>

#include "windows/aux_commands.h"
#include "windows/ready.h"
#include "window_fixture.h"

namespace nuvra {
namespace {

using testing::WindowsTest;

class AuxWindows : public WindowsTest {};

TEST_F(AuxWindows, CreatedHiddenFromTheTableOnceWithSkinEffects) {
  ASSERT_EQ(open_aux_window(app, "equalizer"), "equalizer");
  // This reads the settings handed over at creation, while info() below reads the present state of
  // the window.
  auto c = fw.config_of("equalizer").value();
  EXPECT_EQ(c.title, "KOREKTOR");
  EXPECT_EQ(c.page, "index.html");
  EXPECT_EQ(c.width, 440);
  EXPECT_EQ(c.height, 340);
  // Equal lower and upper bounds pin the window to 440 x 340, in addition to resizable being off.
  EXPECT_EQ(c.min_width, 440);
  EXPECT_EQ(c.max_width, 440);
  EXPECT_EQ(c.max_height, 340);
  EXPECT_FALSE(c.resizable);
  EXPECT_FALSE(c.maximizable);
  EXPECT_FALSE(c.decorations);
  EXPECT_TRUE(c.transparent);
  EXPECT_TRUE(c.skip_taskbar);
  EXPECT_FALSE(c.visible);
  EXPECT_FALSE(c.x.has_value());  // centred by the framework
  EXPECT_FALSE(info("equalizer").visible);

  ASSERT_EQ(open_aux_window(app, "playlist"), "playlist");
  auto p = fw.config_of("playlist").value();
  EXPECT_EQ(p.title, "PLAYLIST");
  EXPECT_TRUE(p.resizable);
  EXPECT_EQ(p.min_width, 360);
  EXPECT_EQ(p.min_height, 160);
  // The playlist can be resized and has lower bounds but no greatest width.
  EXPECT_FALSE(p.max_width.has_value());

  // Found again, not created again, and the effects are not applied twice.
  fw.show("playlist");
  ASSERT_EQ(open_aux_window(app, "playlist"), "playlist");
  // A newly created window starts hidden, so staying visible proves that the existing one was
  // found.
  EXPECT_TRUE(info("playlist").visible);
  EXPECT_EQ(skinned, (std::vector<std::string>{"equalizer", "playlist"}));
}

TEST_F(AuxWindows, OnlyThePagesThatDrawWithWebGlMayComposite) {
  // The expected flag is true for the tube and the cassette and false for the other seven pages.
  const std::pair<const char*, bool> cases[] = {
      {"tube", true},     {"cassette", true}, {"playlist", false},  {"equalizer", false}, {"lyrics", false},
      {"library", false}, {"options", false}, {"turntable", false}, {"about", false},
  };
  for (const auto& [label, gl] : cases) {
    ASSERT_EQ(open_aux_window(app, label), label);
    EXPECT_EQ(fw.config_of(label)->gl, gl) << label;
  }
}

TEST_F(AuxWindows, UnknownLabelCreatesNothing) {
  // A label that is not in the table yields no value and a log line, and no window may be left
  // behind.
  EXPECT_EQ(open_aux_window(app, "deconstruct"), std::nullopt);
  EXPECT_FALSE(fw.window("deconstruct"));
  EXPECT_NE(logged().find("nieznane okno pomocnicze: deconstruct"), std::string::npos);
}

TEST_F(AuxWindows, ToggleShowsThenHidesAndSavesBothTimes) {
  // The answer is the new visibility. The first toggle also has to create the window, since
  // nothing opened it before.
  EXPECT_TRUE(eq_toggle(app));
  EXPECT_TRUE(info("equalizer").visible);
  EXPECT_TRUE(info("equalizer").focused);
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(eq_toggle(app));
  EXPECT_FALSE(info("equalizer").visible);
  EXPECT_EQ(saves, 2);
}

TEST_F(AuxWindows, RememberedOffsetAndSize) {
  // main: (100, 100), 440 x 195.
  stored.playlist = PlaylistLayout{0, 0, 500, 320, true};  // a zero offset counts as none
  EXPECT_TRUE(playlist_toggle(app));
  // The default place is directly below main: y = 100 + 195 = 295.
  EXPECT_EQ(at("playlist"), (Point{100, 295}));
  EXPECT_EQ(info("playlist").width, 440);  // the table size, not the remembered one
  // Hides the window, so that the next toggle is a show again and reads the changed layout.
  playlist_toggle(app);

  stored.playlist = PlaylistLayout{12, -40, 500, 320, true};
  EXPECT_TRUE(playlist_toggle(app));
  // The offset counts from main's corner: 100 + 12 = 112 and 100 - 40 = 60.
  EXPECT_EQ(at("playlist"), (Point{112, 60}));
  EXPECT_EQ(info("playlist").width, 500);
  EXPECT_EQ(info("playlist").height, 320);
}

TEST_F(AuxWindows, DefaultPlacesBelowOrBesideMain) {
  struct Case {
    bool (*toggle)(App&);
    const char* label;
    Point at;
  };
  // Below main means (100, 100 + 195) and beside it means (100 + 440, 100). No offset is stored,
  // so each window falls back to its own default side.
  const Case cases[] = {
      {playlist_toggle, "playlist", {100, 295}}, {library_toggle, "library", {540, 100}},
      {lyrics_toggle, "lyrics", {540, 100}},     {eq_toggle, "equalizer", {100, 295}},
      {turntable_toggle, "turntable", {540, 100}}, {cassette_toggle, "cassette", {100, 295}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.toggle(app)) << c.label;
    EXPECT_EQ(at(c.label), c.at) << c.label;
    c.toggle(app);
  }
}

TEST_F(AuxWindows, RememberedPointOffEveryMonitorFallsBackToTheDefault) {
  log::set_filter(log::Level::Info);
  // Added to main's corner this gives x = 5100, far beyond the 1920-pixel screen.
  stored.eq = Offset{5000, 0};
  EXPECT_TRUE(eq_toggle(app));
  EXPECT_EQ(at("equalizer"), (Point{100, 295}));
  EXPECT_NE(logged().find("pomijam zapamiętane położenie okna korektora: poza monitorami"),
            std::string::npos);
  log::set_filter(log::Level::Warn);
}

TEST_F(AuxWindows, CassetteAndTurntableArePlacedOnlyOnTheirFirstShow) {
  stored.turntable = Offset{440, 0};
  struct Case {
    bool (*toggle)(App&);
    const char* label;
  };
  for (auto [toggle, label] : {Case{cassette_toggle, "cassette"}, Case{turntable_toggle, "turntable"}}) {
    ASSERT_TRUE(toggle(app));
    const Point first = at(label);
    toggle(app);
    // A window placed on each show would jump back from here. The second show must leave it at
    // (700, 500).
    fw.set_position(label, 700, 500);  // the user moved it
    ASSERT_TRUE(toggle(app));
    EXPECT_EQ(at(label), (Point{700, 500})) << label << " first at " << first.x;
  }
  EXPECT_EQ(saves, 3);  // the turntable's three toggles; the cassette never saves
}

TEST_F(AuxWindows, LibraryToggleAnnouncesTheLibrary) {
  library_toggle(app);
  library_toggle(app);
  int changed = 0;
  for (const auto& e : fw.emitted()) changed += e.event == "library:changed";
  // The show and the hide together announce the library once, not twice.
  EXPECT_EQ(changed, 1);
}

// The window disappears between the visibility query and the hide: the toggles keep their answer
// "still visible" and save nothing, except the lyrics toggle, which ignores the failure, saves and
// answers false all the same.
TEST_F(AuxWindows, FailedHideAnswersVisibleAndSavesNothing) {
  struct Case {
    bool (*toggle)(App&);
    const char* label;
    const char* message;  // nullptr: nothing is logged
  };
  const Case cases[] = {
      {playlist_toggle, "playlist", "nie mogę schować listy: "},
      {library_toggle, "library", "nie mogę schować zbioru list: "},
      {lyrics_toggle, "lyrics", nullptr},
      {eq_toggle, "equalizer", "nie mogę schować korektora: "},
      {turntable_toggle, "turntable", "nie mogę schować gramofonu: "},
      {cassette_toggle, "cassette", "nie mogę schować kasety: "},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.toggle(app)) << c.label;
    const int saved = saves;
    // The log keeps growing over the cases, so the silent case is checked by comparing it with
    // this copy.
    const std::string log_before = logged();
    bool answer = false;
    // The second lambda destroys the window while the toggle is under way, after it has been found
    // visible, so the hide itself fails.
    off_main([&] { answer = c.toggle(app); }, [&] { fw.destroy(c.label); });
    const bool ignored = c.message == nullptr;
    EXPECT_EQ(answer, !ignored) << c.label;
    EXPECT_EQ(saves, saved + (ignored ? 1 : 0)) << c.label;
    if (c.message)
      EXPECT_NE(logged().find(c.message), std::string::npos) << c.label;
    else
      EXPECT_EQ(logged(), log_before) << c.label;
  }
}

TEST_F(AuxWindows, FailedShowPlacesAndSavesNothing) {
  // The window is created beforehand, so that the toggle finds one and loses it only at the show.
  open_aux_window(app, "playlist");
  // Starts as true, so the false checked below must come from the toggle.
  bool answer = true;
  off_main([&] { answer = playlist_toggle(app); }, [&] { fw.destroy("playlist"); });
  EXPECT_FALSE(answer);
  EXPECT_EQ(saves, 0);
  // The stored layout is not even read: placing comes after a successful show.
  EXPECT_EQ(loads, 0);
  EXPECT_NE(logged().find("nie mogę pokazać listy: "), std::string::npos);
}

TEST_F(AuxWindows, VisibilityQueriesNeverCreate) {
  // Asking about a window that was never opened answers false. A query that created it would fail
  // the next check.
  EXPECT_FALSE(aux_window_visible(app, "tube"));
  EXPECT_FALSE(fw.window("tube"));
  eq_toggle(app);
  EXPECT_TRUE(aux_window_visible(app, "equalizer"));
}

TEST_F(AuxWindows, HidesWithoutToggling) {
  // Neither window exists yet, and hiding must not create one or save.
  lyrics_hide(app);
  tube_hide(app);
  EXPECT_FALSE(fw.window("lyrics"));
  EXPECT_EQ(saves, 0);

  open_aux_window(app, "tube");  // hidden
  // tube_hide looks at the visibility first, so a hidden window leads to no save.
  tube_hide(app);
  EXPECT_EQ(saves, 0);
  open_aux_window(app, "lyrics");
  lyrics_hide(app);  // no visibility check: saves all the same
  EXPECT_EQ(saves, 1);
}

class TubeShow : public WindowsTest {};

TEST_F(TubeShow, AfterTheWaitEndsTheWindowIsShownAnyway) {
  dock->ready_wait = std::chrono::milliseconds(20);
  // The stored offset asks for y = 100 + 700 = 800. The bottom edge would then be 800 + 350 =
  // 1150, below the usable 1040, so the window moves up to y = 690.
  stored.tube = LibraryLayout{0, 700, 600, 350, true};
  off_main([&] { tube_show(app); });
  EXPECT_NE(logged().find("okno odtwarzacza YouTube nie zgłosiło gotowości"), std::string::npos);
  EXPECT_TRUE(info("tube").visible);
  EXPECT_TRUE(info("tube").focused);
  EXPECT_EQ(info("tube").width, 600);
  // main + (0, 700), then pulled up above the taskbar.
  EXPECT_EQ(at("tube"), (Point{100, 1040 - 350}));
  EXPECT_EQ(fw.config_of("tube")->min_width, 200);
  EXPECT_EQ(saves, 1);
}

TEST_F(TubeShow, AReadyPageIsNotWaitedFor) {
  // With a limit this long, a show that ignored the report would hang instead of passing by luck.
  dock->ready_wait = std::chrono::hours(1);
  // The report comes before the window exists and must be remembered until the show.
  mark_window_ready(app, "tube");
  off_main([&] { tube_show(app); });
  EXPECT_TRUE(info("tube").visible);
  EXPECT_EQ(logged().find("gotowości"), std::string::npos);

  // Already visible: brought on screen and focused, not placed or saved again.
  fw.set_position("tube", 3000, 100);
  off_main([&] { tube_show(app); });
  // Still the one save of the first show.
  EXPECT_EQ(saves, 1);
  // x = 3000 lies off the 1920-pixel screen. The window is moved left until its right edge meets
  // the screen's edge, and y stays as it was.
  EXPECT_EQ(at("tube"), (Point{1920 - info("tube").outer_width, 100}));
}

TEST_F(TubeShow, TheReportReleasesAWaitingShow) {
  dock->ready_wait = std::chrono::hours(1);
  // The window's appearance is the signal to report, since tube_show creates it before it waits.
  std::thread page([&] {
    // The report comes while tube_show waits (or just before it starts waiting).
    while (!fw.window("tube")) std::this_thread::yield();
    mark_window_ready(app, "tube");
  });
  off_main([&] { tube_show(app); });
  // The thread uses fw and app, so it has to end before the fixture goes away.
  page.join();
  EXPECT_TRUE(info("tube").visible);
  EXPECT_EQ(logged().find("gotowości"), std::string::npos);
}

TEST_F(TubeShow, OnlyMainAndAuxiliaryPagesCount) {
  mark_window_ready(app, "youtube-web");
  mark_window_ready(app, "deconstruct");
  mark_window_ready(app, "tube");
  // Reports for labels that are neither main nor auxiliary are dropped without an error.
  EXPECT_FALSE(dock->is_ready("youtube-web"));
  EXPECT_FALSE(dock->is_ready("deconstruct"));
  EXPECT_TRUE(dock->is_ready("tube"));
}

class OptionsAbout : public WindowsTest {};

TEST_F(OptionsAbout, OptionsCentredUnderMainEightPixelsBelow) {
  // The odd width makes the difference -19. Rounding down would give -10 and x = 90, where
  // truncation gives 91.
  fw.set_size("main", 441, 195);
  options_show(app, std::nullopt);
  // (441 - 460) / 2 truncates toward zero: -9.
  EXPECT_EQ(at("options"), (Point{91, 100 + 195 + 8}));
  EXPECT_TRUE(info("options").focused);
  EXPECT_EQ(saves, 0);
}

TEST_F(OptionsAbout, OnlyKnownTabsAreNotedAndTakenOnce) {
  // Tab names are compared exactly, so the capital letter makes this one unknown. The window is
  // still shown, but no tab is noted and no event is sent.
  options_show(app, std::string("Skin"));
  options_show(app, std::string("advanced"));
  EXPECT_TRUE(fw.emitted().empty());
  EXPECT_EQ(take_options_tab(app), std::nullopt);
  EXPECT_TRUE(info("options").visible);

  options_show(app, std::string("addons"));
  options_show(app, std::string("skin"));  // replaces the tab not yet taken
  // Both known tabs were announced, but only the later one is kept for the page to take.
  ASSERT_EQ(fw.emitted().size(), 2u);
  EXPECT_EQ(fw.emitted()[1].event, "options:tab");
  // The payload is JSON text, which is why the quotes belong to it.
  EXPECT_EQ(fw.emitted()[1].payload, "\"skin\"");
  EXPECT_EQ(take_options_tab(app), "skin");
  // Taking the tab clears it, so a second request finds nothing.
  EXPECT_EQ(take_options_tab(app), std::nullopt);
}

TEST_F(OptionsAbout, AboutAtItsOffsetEvenZeroElseCentredOverMain) {
  fw.set_size("main", 440, 500);
  show_about(app);
  // (440 - 420) / 2 = 10, (500 - 460) / 2 = 20.
  EXPECT_EQ(at("about"), (Point{110, 120}));
  // A stored zero offset is a real place here, at main's own corner, whereas the playlist treats
  // it as none.
  stored.about = Offset{0, 0};
  show_about(app);
  EXPECT_EQ(at("about"), (Point{100, 100}));
  EXPECT_EQ(saves, 0);
}

}  // namespace
}  // namespace nuvra
