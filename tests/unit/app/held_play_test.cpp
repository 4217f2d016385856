// A play chosen while the main window's page still loads (from another window, or by a link right
// at start) reaches the main window once its page reports ready: the latest one, once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/installers.h"
#include "app_harness.h"
#include "playlist/playlist.h"

namespace nuvra::testing {
namespace {

class HeldPlayTest : public AppHarness<> {
 protected:
  HeldPlayTest() {
    auto r = install_features(app, table);
    EXPECT_TRUE(r.ok()) << r.error();
    app.state<Playlist>().replace({entry("/music/a.flac", "A"), entry("/music/b.flac", "B"), entry("/music/c.flac", "C")},
                                  std::nullopt);
    caller_label = "playlist";
  }
  static Entry entry(std::string path, std::string title) {
    Entry e;
    e.path = std::move(path);
    e.title = std::move(title);
    e.duration = 60;
    return e;
  }
  // The titles of the plays the pages were asked for, in order.
  std::vector<std::string> plays() const {
    std::vector<std::string> out;
    for (const auto& e : events_named("playlist:play")) out.push_back(Json::parse(e.payload)["title"]);
    return out;
  }
};

TEST_F(HeldPlayTest, ThePlayChosenBeforeTheMainPageListensReachesItWhenItIsReady) {
  struct Step {
    const char* what;
    const char* command;
    Json args;
    std::vector<std::string> plays;  // all plays sent so far
  };
  const Step steps[] = {
      {"a choice while the main page loads is held", "playlist_select", {{"index", 1}}, {}},
      {"a newer one replaces it", "playlist_select", {{"index", 2}}, {}},
      {"another page's readiness changes nothing", "window_ready", {{"label", "playlist"}}, {}},
      {"the main page's readiness sends the latest", "window_ready", {{"label", "main"}}, {"C"}},
      {"a second report sends nothing again", "window_ready", {{"label", "main"}}, {"C"}},
      {"from then on a choice goes out at once", "playlist_select", {{"index", 0}}, {"C", "A"}},
      {"and so does a step to the next entry", "playlist_next", Json::object(), {"C", "A", "B"}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    ASSERT_TRUE(call(s.command, s.args).ok);
    EXPECT_EQ(plays(), s.plays);
  }
  // The windows still followed every move as it happened.
  EXPECT_EQ(events_named("playlist:current").size(), 4u);
}

TEST_F(HeldPlayTest, AMoveWithNowhereToGoHoldsNothing) {
  ASSERT_TRUE(call("playlist_select", {{"index", 7}}).ok);
  ASSERT_TRUE(call("window_ready", {{"label", "main"}}).ok);
  EXPECT_TRUE(plays().empty());
}

}  // namespace
}  // namespace nuvra::testing
