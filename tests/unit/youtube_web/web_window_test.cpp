// The YouTube web window over the fake framework: youtube_watch builds, reuses and falls back; the
// hole command places the page; the page's title reports become the window's title and
// `tube:state`; the windows' transport commands reach the page only while it is shown; a close
// hides and pauses; a drag is snapped and saved once it rests.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "app_harness.h"
#include "windows/dock.h"
#include "windows/window_events.h"
#include "youtube_web/install.h"
#include "youtube_web/page_commands.h"
#include "youtube_web/page_state.h"
#include "youtube_web/watch.h"

namespace nuvra {
namespace {

constexpr const char* kVideo = "abcdefghijk";
const std::string kPauseAny(youtube_web::kPauseAnyVideo);

class YoutubeWebTest : public testing::AppHarness<> {
 protected:
  void SetUp() override {
    capture_log(log::Level::Info);
    fw.set_monitors({platform::Monitor{"screen", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1.0}});
    window("main", 100, 100, 400, 300);
    app.manage(std::make_shared<Dock>());
    Install in{app, table};
    ASSERT_TRUE(install_youtube_web(in));
    app.provide(SaveRequests{.request = [this] { mark("save"); }});
    fw.on_window_event = [this](const platform::WindowEvent& e) { on_window_event(app, e); };
  }

  Answer watch(const std::string& video) { return call("youtube_watch", {{"video", video}}); }

  std::vector<std::string> scripts() const {
    std::vector<std::string> out;
    for (const auto& [label, js] : fw.child_scripts()) out.push_back(label + ": " + js);
    return out;
  }

  void title(const std::string& t) {
    auto views = fw.child_views();
    ASSERT_FALSE(views.empty());
    views.back().on_title_changed(t);
  }

  std::string state(const std::string& json) {
    return "Song" + std::string(youtube_web::kStateMarker) + json;
  }

  int count(const std::string& op, const std::string& label) const {
    int n = 0;
    for (const auto& o : fw.ops()) n += o.op == op && o.label == label;
    return n;
  }
};

TEST_F(YoutubeWebTest, MalformedIdsChangeNothing) {
  for (const std::string id : {"abcdefghij", "abcdefghijkl", "abcdefghi j", "abcdefgh<i>", "abcdefghij\xc5"}) {
    auto a = watch(id);
    ASSERT_FALSE(a.ok) << id;
    EXPECT_EQ(a.error, "nieprawidłowy identyfikator filmu YouTube");
  }
  EXPECT_FALSE(fw.window("youtube-web"));
  EXPECT_TRUE(fw.opened_uris().empty());
}

TEST_F(YoutubeWebTest, TheFirstWatchBuildsTheWindowBesideMainAndLaterOnesNavigateIt) {
  auto a = watch(kVideo);
  ASSERT_TRUE(a.ok) << a.error;
  auto config = fw.config_of("youtube-web");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->title, "YouTube");
  EXPECT_EQ(config->width, 360);
  EXPECT_EQ(config->height, 284);
  EXPECT_EQ(config->min_width, 260);
  EXPECT_EQ(config->min_height, 222);
  EXPECT_FALSE(config->decorations);
  EXPECT_TRUE(config->transparent);
  EXPECT_TRUE(config->gl);  // the remote page's video plays over it
  auto views = fw.child_views();
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].label, "youtube-page");
  EXPECT_EQ(views[0].parent_label, "youtube-web");
  EXPECT_EQ(views[0].url, "https://www.youtube.com/watch?v=abcdefghijk");
  EXPECT_EQ(views[0].bounds, (platform::Rect{6, 22, 348, 256}));
  EXPECT_NE(views[0].init_script.find("\"youtube.com\""), std::string::npos);
  // Right of the main window, tops aligned, shown and focused.
  auto w = fw.window("youtube-web");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->x, 500);
  EXPECT_EQ(w->y, 100);
  EXPECT_TRUE(w->visible);
  EXPECT_EQ(count("focus", "youtube-web"), 1);

  // Hidden, then asked again for another video: the same view goes there and the window comes back.
  fw.hide("youtube-web");
  ASSERT_TRUE(watch("ZYXWVUTSRQ_").ok);
  EXPECT_EQ(fw.child_views().size(), 1u);
  EXPECT_EQ(count("create", "youtube-web"), 1);
  ASSERT_EQ(fw.child_loads().size(), 1u);
  EXPECT_EQ(fw.child_loads()[0].second, "https://www.youtube.com/watch?v=ZYXWVUTSRQ_");
  EXPECT_TRUE(fw.window("youtube-web")->visible);
  EXPECT_EQ(count("focus", "youtube-web"), 2);
}

TEST_F(YoutubeWebTest, AWindowThatCannotBeBuiltGivesWayToTheBrowser) {
  fw.fail_child_views(true);
  auto a = watch(kVideo);
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_FALSE(fw.window("youtube-web"));
  EXPECT_EQ(count("destroy", "youtube-web"), 1);
  EXPECT_EQ(fw.opened_uris(), std::vector<std::string>{"https://www.youtube.com/watch?v=abcdefghijk"});
  const std::string logged = log::captured();
  EXPECT_NE(logged.find("nie mogę otworzyć okna YouTube (nie można dodać widoku strony youtube-page) — otwieram przeglądarkę"),
            std::string::npos) << logged;

  fw.fail_launches("brak przeglądarki");
  auto b = watch(kVideo);
  ASSERT_FALSE(b.ok);
  EXPECT_EQ(b.error, "nie mogę otworzyć filmu w przeglądarce: brak przeglądarki");
}

TEST_F(YoutubeWebTest, TheHoleCommandPlacesThePageOnceItExists) {
  ASSERT_TRUE(call("youtube_web_hole", {{"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}}).ok);
  ASSERT_TRUE(watch(kVideo).ok);
  ASSERT_TRUE(call("youtube_web_hole", {{"x", -3}, {"y", 10}, {"width", 0}, {"height", 50}}).ok);
  EXPECT_EQ(fw.child_bounds("youtube-page"), (platform::Rect{0, 10, 1, 50}));
  auto bad = call("youtube_web_hole", {{"x", std::nan("")}, {"y", 0}, {"width", 10}, {"height", 10}});
  ASSERT_FALSE(bad.ok);
  EXPECT_EQ(bad.error, "nieprawidłowe położenie strony");
  EXPECT_FALSE(call("youtube_web_hole", {{"x", "1"}, {"y", 0}, {"width", 10}, {"height", 10}}).ok);
  EXPECT_EQ(fw.child_bounds("youtube-page"), (platform::Rect{0, 10, 1, 50}));
}

TEST_F(YoutubeWebTest, TitleReportsBecomeTheWindowTitleAndTheState) {
  ASSERT_TRUE(watch(kVideo).ok);
  forget_history();
  title(state(R"({"p":12.5,"d":200,"playing":true,"ended":false,"ad":false})"));
  EXPECT_EQ(fw.title("youtube-web"), "Song");
  auto titles = events_named("youtube-web:title");
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0].target, "youtube-web");
  EXPECT_EQ(titles[0].payload, "\"Song\"");
  EXPECT_EQ(last("tube:state").dump(), R"({"position":12.5,"duration":200.0,"playing":true,"ended":false,"error":null})");

  // An advert shows no position; its end is no end of the video.
  title(state(R"({"p":3,"d":15,"playing":true,"ended":true,"ad":true})"));
  EXPECT_EQ(last("tube:state").dump(), R"({"position":0.0,"duration":0.0,"playing":true,"ended":false,"error":null})");

  // No video, or a state that does not read: the title still follows, no state is sent.
  forget_history();
  title(state("null"));
  title(state(R"({"p":1,"d":2,"playing":true,"ended":false})"));
  EXPECT_EQ(events_named("youtube-web:title").size(), 2u);
  EXPECT_TRUE(events_named("tube:state").empty());
}

TEST_F(YoutubeWebTest, AnEndIsReportedOncePerVideo) {
  ASSERT_TRUE(watch(kVideo).ok);
  const std::string ended = state(R"({"p":200,"d":200,"playing":false,"ended":true,"ad":false})");
  const std::string going = state(R"({"p":1,"d":200,"playing":true,"ended":false,"ad":false})");
  std::vector<bool> ends;
  auto report = [&](const std::string& t) {
    title(t);
    ends.push_back(last("tube:state")["ended"].get<bool>());
  };
  report(ended);
  report(ended);
  report(going);
  report(ended);
  // The next video reports its end even though the last state of this one was an end.
  ASSERT_TRUE(watch("ZYXWVUTSRQ_").ok);
  report(ended);
  EXPECT_EQ(ends, (std::vector<bool>{true, false, false, true, true}));
}

TEST_F(YoutubeWebTest, TransportCommandsReachThePageOnlyWhileItIsShown) {
  app.deliver_to_listeners("tube:command", Json{{"kind", "play"}});
  app.deliver_to_listeners("tube:command", Json{{"kind", "load"}, {"video", kVideo}});
  EXPECT_TRUE(fw.child_scripts().empty());

  ASSERT_TRUE(watch(kVideo).ok);
  app.deliver_to_listeners("tube:command", Json{{"kind", "seek"}, {"seconds", -5}});
  app.deliver_to_listeners("tube:command", Json{{"kind", "volume"}, {"value", 3}});
  app.deliver_to_listeners("tube:command", Json{{"kind", "local-end"}});
  app.deliver_to_listeners("tube:command", Json{{"kind", "seek"}, {"seconds", "x"}});
  ASSERT_EQ(fw.child_scripts().size(), 2u);
  EXPECT_NE(fw.child_scripts()[0].second.find("v.currentTime = 0 "), std::string::npos);
  EXPECT_NE(fw.child_scripts()[1].second.find("v.volume = 1 "), std::string::npos);

  // The screen shows another video: the web one pauses and its window goes; hidden, it hears
  // only that.
  app.deliver_to_listeners("tube:command", Json{{"kind", "load"}, {"video", "ZYXWVUTSRQ_"}, {"title", "T"}});
  EXPECT_FALSE(fw.window("youtube-web")->visible);
  app.deliver_to_listeners("tube:command", Json{{"kind", "play"}});
  app.deliver_to_listeners("tube:command", Json{{"kind", "cover"}, {"path", "/a.flac"}, {"title", "A"}});
  EXPECT_EQ(scripts(), (std::vector<std::string>{"youtube-page: " + fw.child_scripts()[0].second,
                                                 "youtube-page: " + fw.child_scripts()[1].second,
                                                 "youtube-page: " + kPauseAny, "youtube-page: " + kPauseAny}));
}

TEST_F(YoutubeWebTest, AHandedOverVideoPlaysAtThePlayersVolumeOnceItStarts) {
  // The player sends the volume with the load, while the web window is still hidden.
  app.deliver_to_listeners("tube:command", Json{{"kind", "load"}, {"video", kVideo}});
  app.deliver_to_listeners("tube:command", Json{{"kind", "volume"}, {"value", 0.3}});
  ASSERT_TRUE(watch(kVideo).ok);
  const std::string cued = state(R"({"p":0,"d":200,"playing":false,"ended":false,"ad":false})");
  const std::string going = state(R"({"p":1,"d":200,"playing":true,"ended":false,"ad":false})");
  title(cued);
  EXPECT_TRUE(fw.child_scripts().empty());
  title(going);
  title(going);
  ASSERT_EQ(fw.child_scripts().size(), 1u);
  EXPECT_NE(fw.child_scripts()[0].second.find("v.volume = 0.3 "), std::string::npos);

  // The next video handed over gets the volume heard last, also while the window was hidden.
  app.deliver_to_listeners("tube:command", Json{{"kind", "load"}, {"video", "ZYXWVUTSRQ_"}});
  app.deliver_to_listeners("tube:command", Json{{"kind", "volume"}, {"value", 0.75}});
  ASSERT_TRUE(watch("ZYXWVUTSRQ_").ok);
  title(going);
  ASSERT_EQ(fw.child_scripts().size(), 3u);  // the pause of the load, then the volume
  EXPECT_NE(fw.child_scripts()[2].second.find("v.volume = 0.75 "), std::string::npos);
}

TEST_F(YoutubeWebTest, ClosingHidesAndPausesAndTheWindowComesBack) {
  ASSERT_TRUE(watch(kVideo).ok);
  forget_history();
  fw.request_close("youtube-web");
  ASSERT_TRUE(fw.window("youtube-web"));
  EXPECT_FALSE(fw.window("youtube-web")->visible);
  EXPECT_EQ(fw.child_scripts().back().second, kPauseAny);
  auto states = events_named("tube:state");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].payload, R"({"position":0.0,"duration":0.0,"playing":false,"ended":false,"error":null})");

  ASSERT_TRUE(watch(kVideo).ok);
  EXPECT_TRUE(fw.window("youtube-web")->visible);
  EXPECT_EQ(count("create", "youtube-web"), 1);
}

TEST_F(YoutubeWebTest, ADragIsSnappedOnceAfterItsLastMove) {
  ASSERT_TRUE(watch(kVideo).ok);
  const int placed = count("set_position", "youtube-web");
  // Dragged to 8 px right of the main window's right edge, passing every distance that snaps.
  for (int x = 560; x >= 508; x -= 4) fw.inject_event({"youtube-web", platform::WindowEventKind::Moved, x, 140});
  const int saves = marks_of("save");  // each move asks for a save at once; the snap adds one more
  // The snap moves the window on the main thread: serve it while waiting.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (count("set_position", "youtube-web") == placed && std::chrono::steady_clock::now() < deadline) {
    fw.run_pending();
    std::this_thread::yield();
  }
  fw.run_pending();
  // Every earlier move's thread woke before the last one's and found a later move.
  EXPECT_EQ(count("set_position", "youtube-web"), placed + 1);
  EXPECT_EQ(fw.window("youtube-web")->x, 500);
  EXPECT_EQ(fw.window("youtube-web")->y, 140);
  // The snapped place is saved.
  ASSERT_TRUE(wait_for_marks("save", saves + 1));
}

}  // namespace
}  // namespace nuvra
