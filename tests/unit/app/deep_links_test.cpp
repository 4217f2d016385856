/*
 * Tests how launch arguments and link events are sorted into files, add-on links and skin links.
 * The link tests run an App on a FakeFramework and replace the receiving ports with recorders, so
 * they check what would be handed over and nothing is installed. The last test follows a second
 * launch through to the window operations and the adding of files.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "app/deep_links.h"
#include "platform/fake/fake_framework.h"

using namespace nuvra;

namespace {
// Stands in for both installers and notes each call with its kind and links. The handlers capture
// `this`, so the Recorder must stay in place for as long as the App may call them.
struct Recorder {
  std::vector<std::pair<std::string, std::vector<std::string>>> calls;
  explicit Recorder(App& app) {
    app.provide(PluginLinks{[this](App&, std::vector<std::string> l) { calls.emplace_back("plugin", l); }});
    app.provide(SkinLinks{[this](App&, std::vector<std::string> l) { calls.emplace_back("skin", l); }});
  }
};
}  // namespace

TEST(FilesFromArguments, DropsOptionsAndLinksAndJoinsTheWorkingDirectory) {
  auto files = files_from_arguments({"/usr/bin/nuvra", "-v", "--x=1", "a.mp3", "/abs/b.flac", "nuvra://skin/install",
                                     "", "sub/c.ogg", "NUVRA://plugin/x"},
                                    "/home/u/music");
  std::vector<std::string> expected = {"/home/u/music/a.mp3", "/abs/b.flac", "/home/u/music/", "/home/u/music/sub/c.ogg",
                                       "/home/u/music/NUVRA://plugin/x"};
  EXPECT_EQ(files, expected);
}

TEST(DeepLinks, LinksAreSplitIntoAddOnsAndSkinsInOrder) {
  platform::FakeFramework fw;
  App app(fw);
  Recorder r(app);
  dispatch_deep_links(app, {"nuvra://plugin/install?id=a", "nuvra://skin/install?url=x", "nuvra://plugin/install?id=b",
                            "nuvra://PLUGIN/install?id=c"});
  // One call per kind, not one per link. The host is compared with its case, so PLUGIN lands with
  // the skins.
  ASSERT_EQ(r.calls.size(), 2u);
  EXPECT_EQ(r.calls[0].first, "plugin");
  EXPECT_EQ(r.calls[0].second, (std::vector<std::string>{"nuvra://plugin/install?id=a", "nuvra://plugin/install?id=b"}));
  EXPECT_EQ(r.calls[1].first, "skin");
  EXPECT_EQ(r.calls[1].second, (std::vector<std::string>{"nuvra://skin/install?url=x", "nuvra://PLUGIN/install?id=c"}));
}

TEST(DeepLinks, EventPayloadMustBeAnArrayOfValidUrls) {
  platform::FakeFramework fw;
  App app(fw);
  Recorder r(app);
  // Four payloads that must reach no installer: a bare string, an array with an invalid URL, an
  // array with a number, and broken JSON. In both arrays the good first link is dropped along with
  // the bad element.
  on_deep_link_event(app, R"("nuvra://plugin/x")");
  on_deep_link_event(app, R"(["nuvra://plugin/install?id=a", "not a url"])");
  on_deep_link_event(app, R"(["nuvra://plugin/install?id=a", 5])");
  on_deep_link_event(app, "{");
  EXPECT_TRUE(r.calls.empty());
  on_deep_link_event(app, R"(["NUVRA://plugin/install?id=a"])");
  ASSERT_EQ(r.calls.size(), 1u);
  // The uppercase scheme is accepted on this path and arrives in lowercase.
  EXPECT_EQ(r.calls[0].second[0], "nuvra://plugin/install?id=a");
}

TEST(SecondLaunch, OneLinkGoesToItsInstallerOnceAndAddsNoFile) {
  platform::FakeFramework fw;
  App app(fw);
  Recorder r(app);
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::vector<std::string>> added;
  // The test waits for this handler, so it records under the mutex and wakes the waiting test
  // through the condition variable.
  app.provide(PathAdding{[&](App&, std::vector<std::string> files) {
    std::lock_guard lock(m);
    added.push_back(files);
    cv.notify_all();
  }});
  platform::WindowConfig main;
  main.label = "main";
  fw.create_window(main);
  fw.minimize("main");

  on_second_launch(app, {"/usr/bin/nuvra", "nuvra://plugin/install?id=a"}, "/tmp");
  {
    std::unique_lock lock(m);
    // The predicate also covers a call that came before the wait began. After five seconds the
    // wait gives up, and the size check below fails the test instead of letting it hang.
    cv.wait_for(lock, std::chrono::seconds(5), [&] { return added.size() == 1; });
  }
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].first, "plugin");
  ASSERT_EQ(added.size(), 1u);
  // Files are handed over even when there are none: a launch with just a link gives one call with
  // an empty list.
  EXPECT_TRUE(added[0].empty());
  auto w = fw.window("main");
  EXPECT_FALSE(w->minimized);
  auto ops = fw.ops();
  std::vector<std::string> tail;
  // Looks at the last three operations only, because creating and minimizing the window came
  // earlier. The order counts: the window is restored and shown before it gets the focus.
  for (size_t i = ops.size() - 3; i < ops.size(); ++i) tail.push_back(ops[i].op);
  EXPECT_EQ(tail, (std::vector<std::string>{"unminimize", "show", "focus"}));

  // A link and a file: the link is not reported and not taken as a file.
  r.calls.clear();
  on_second_launch(app, {"/usr/bin/nuvra", "nuvra://plugin/install?id=a", "x.mp3"}, "/other");
  {
    std::unique_lock lock(m);
    cv.wait_for(lock, std::chrono::seconds(5), [&] { return added.size() == 2; });
  }
  EXPECT_TRUE(r.calls.empty());
  // The relative name is joined to the working directory of this second launch, "/other", not to
  // the "/tmp" of the first.
  EXPECT_EQ(added[1], (std::vector<std::string>{"/other/x.mp3"}));
}
