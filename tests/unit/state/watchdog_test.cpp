/*
 * Drives the watch over the "tube" window with a clock set by hand: a test opens the window, moves
 * t and calls watch_screen, which returns true once a shown window has been silent for more than
 * 12 seconds. A heartbeat or the first sight of the window starts that allowance, and hiding,
 * minimising or losing the window ends it. The window is destroyed by queued work, so
 * fw.run_pending() has to run before a test checks that it is gone.
 */
#include <gtest/gtest.h>

#include "app/core/command.h"
#include "settings/hung_visuals.h"
#include "state/commands.h"
#include "state/watchdog.h"
#include "state_fixture.h"

using namespace nuvra;
using namespace std::chrono_literals;

namespace {
class Watchdog : public nuvra::testing::StateTest {
 protected:
  Watchdog() {
    watch = &app.state<ScreenWatch>();
    // Time moves only when a test adds to t, so the hour-long gaps cost no waiting.
    watch->now = [this] { return t; };
    // Every save request runs the parts' on_request at once; the save itself waits for the end.
    add_state_part(app, StatePart{.on_request = [this] { ++saves; }});
    hold_save_threads();
    register_state_commands(table);
  }
  // The answer is null even for a name that is not accepted, so a page does not learn of it here.
  void heartbeat(Json args = Json::object()) {
    Call c(app, "screen_heartbeat", "tube", args);
    EXPECT_TRUE((*table.find("screen_heartbeat"))(c).value.is_null());
  }
  std::vector<std::string> events() {
    std::vector<std::string> out;
    // The payload is JSON text, so string values keep their quotes in the expected events.
    for (const auto& e : fw.emitted()) out.push_back(e.event + " " + e.payload);
    return out;
  }
  bool tube_exists() { return fw.window("tube").has_value(); }

  ScreenWatch* watch = nullptr;
  ScreenWatch::Clock::time_point t{};
  CommandTable table;
  int saves = 0;
};
}  // namespace

TEST_F(Watchdog, SilentShownWindowIsDestroyedAfterTwelveSecondsAndItsKindRemembered) {
  window("tube", 0, 0, 320, 240);
  settings->vis = true;
  settings->set_screen("wormhole");
  EXPECT_FALSE(watch_screen(app));  // first sight: a full allowance starts now
  t += 12s;
  EXPECT_FALSE(watch_screen(app));  // exactly 12 s is still in time
  // The limit is strict: 12 s passes, and 12.001 s is the first step beyond it.
  t += 1ms;
  EXPECT_TRUE(watch_screen(app));
  fw.run_pending();
  EXPECT_FALSE(tube_exists());
  // The hung page's process is ended before its window goes: destroying the view alone would
  // leave it spinning.
  std::vector<std::string> ops;
  for (const auto& op : fw.ops())
    if (op.label == "tube" && (op.op == "terminate_page" || op.op == "destroy")) ops.push_back(op.op);
  EXPECT_EQ(ops, (std::vector<std::string>{"terminate_page", "destroy"}));
  // The kind is switched first, but the second event still names the one that hung.
  EXPECT_EQ(events(), (std::vector<std::string>{"screen:kind \"random\"", "tube:hung \"wormhole\""}));
  EXPECT_EQ(settings->screen(), "random");
  EXPECT_EQ(read_hung_visuals(), std::vector<std::string>{"wormhole"});
  EXPECT_EQ(saves, 1);
  // With the old time cleared, a window opened again gets a full allowance instead of being
  // destroyed at once.
  EXPECT_FALSE(watch->last().has_value());
  EXPECT_NE(log::captured().find("[ERROR] okno ekranu przestało odpowiadać — zamykam tylko to okno"),
            std::string::npos);
}

TEST_F(Watchdog, UnderRandomThePresetOnScreenIsRememberedNotRandom) {
  window("tube", 0, 0, 320, 240);
  settings->vis = true;
  settings->set_screen("random");
  // The heartbeat starts the allowance by itself, so no earlier watch_screen call is needed.
  heartbeat(Json{{"shown", "packStars"}});
  t += 12s + 1ms;
  EXPECT_TRUE(watch_screen(app));
  EXPECT_EQ(read_hung_visuals(), std::vector<std::string>{"packStars"});
  // The event carries the setting, "random", while the file above holds the preset the page had
  // reported.
  EXPECT_EQ(events(), (std::vector<std::string>{"screen:kind \"random\"", "tube:hung \"random\""}));
  // A page that named nothing (or a name no kind could have) is blamed on nothing.
  fw.run_pending();
  window("tube", 0, 0, 320, 240);
  heartbeat(Json{{"shown", "not a kind"}});
  t += 12s + 1ms;
  EXPECT_TRUE(watch_screen(app));
  EXPECT_EQ(read_hung_visuals(), std::vector<std::string>{"packStars"});
}

TEST_F(Watchdog, WithoutVisualisationModeOnlyTheWindowGoes) {
  window("tube", 0, 0, 320, 240);
  settings->vis = false;
  settings->set_screen("tunnel");
  watch_screen(app);
  t += 13s;
  EXPECT_TRUE(watch_screen(app));
  fw.run_pending();
  EXPECT_FALSE(tube_exists());
  EXPECT_EQ(events(), std::vector<std::string>{"tube:hung \"tunnel\""});
  EXPECT_EQ(settings->screen(), "tunnel");
  // The path may have no value, and then the && keeps it from being dereferenced. Outside
  // visualisation mode no kind is blamed, so no list is written.
  EXPECT_FALSE(hung_visuals_path() && std::filesystem::exists(*hung_visuals_path()));
  EXPECT_EQ(saves, 1);
}

TEST_F(Watchdog, HeartbeatsKeepTheWindowAlive) {
  window("tube", 0, 0, 320, 240);
  for (int i = 0; i < 10; ++i) {
    heartbeat();
    // Ten rounds make 110 s in all, but the gap since the last heartbeat never exceeds 11 s.
    t += 11s;
    EXPECT_FALSE(watch_screen(app));
  }
  EXPECT_TRUE(tube_exists());
}

TEST_F(Watchdog, HiddenOrMinimisedNeverCountsAndShowingAgainGivesAFullAllowance) {
  window("tube", 0, 0, 320, 240);
  heartbeat();
  fw.hide("tube");
  t += 1h;
  EXPECT_FALSE(watch_screen(app));
  EXPECT_FALSE(watch->last().has_value());
  fw.show("tube");
  fw.minimize("tube");
  t += 1h;
  EXPECT_FALSE(watch_screen(app));
  fw.unminimize("tube");
  EXPECT_FALSE(watch_screen(app));  // starts afresh
  // The allowance counts from the check just above, not from the old heartbeat: 12 s is in time,
  // 13 s is not.
  t += 12s;
  EXPECT_FALSE(watch_screen(app));
  t += 1s;
  EXPECT_TRUE(watch_screen(app));
}

TEST_F(Watchdog, MissingWindowClearsTheHeartbeat) {
  // A heartbeat is recorded even with no window open; the next check removes it.
  heartbeat();
  EXPECT_TRUE(watch->last().has_value());
  EXPECT_FALSE(watch_screen(app));
  EXPECT_FALSE(watch->last().has_value());
}

TEST_F(Watchdog, StartUpPurgeReplacesOnlyAListedKind) {
  std::filesystem::create_directories(app_dir());
  const std::string list = app_dir() + "/hung-visuals.json";
  // The list is obeyed with this version and ignored with "2.0" further down, where "wormhole"
  // stays selected.
  ASSERT_TRUE(write_atomic(list, R"({"kinds":["wormhole"],"version":"1.1.0"})").ok());
  settings->set_screen("tunnel");
  purge_hung_visual(app);
  EXPECT_EQ(settings->screen(), "tunnel");
  settings->set_screen("wormhole");
  purge_hung_visual(app);
  EXPECT_EQ(settings->screen(), "random");
  // The purge changes the setting silently: it sends no event and requests no save.
  EXPECT_TRUE(fw.emitted().empty());
  EXPECT_EQ(saves, 0);

  ASSERT_TRUE(write_atomic(list, R"({"kinds":["wormhole"],"version":"2.0"})").ok());
  settings->set_screen("wormhole");
  purge_hung_visual(app);
  EXPECT_EQ(settings->screen(), "wormhole");
}
