#pragma once
// An App over the fake framework with Playlist and Library, recording hooks for the account
// services and the caption fix, and a save request that mirrors the queue into the active list as
// the state save does. timeline() lists events, saves and hook calls in the order they happened.
#include <gtest/gtest.h>

#include <memory>

#include "app/core/app.h"
#include "app/core/command.h"
#include "library/commands.h"
#include "library/library.h"
#include "library/library_hooks.h"
#include "library/queue_mirror.h"
#include "platform/fake/fake_framework.h"
#include "platform/log.h"
#include "playlist/playlist.h"

namespace nuvra::testing {

inline Entry track(const std::string& path) { return Entry{path, path, 1, EntrySource::Local}; }

inline Node list(std::uint64_t id, std::string name, std::size_t songs = 0,
                 std::vector<Node> children = {}) {
  Node n{id, std::move(name), {}, std::move(children)};
  for (std::size_t i = 0; i < songs; ++i) n.entries.push_back(track(n.name + std::to_string(i)));
  return n;
}

class LibraryTest : public ::testing::Test {
 protected:
  LibraryTest() : app(fw) {
    playlist = std::make_shared<Playlist>();
    library = std::make_shared<Library>();
    app.manage(playlist);
    app.manage(library);
    app.provide(YoutubeQueueMark{[this](App&) { mark("youtube_clear_loaded"); }});
    app.provide(SpotifyQueueMark{[this](App&) { mark("spotify_clear_loaded"); }});
    app.provide(CaptionFixing{[this](App&) { mark("caption_fix"); }});
    app.provide(SaveRequests{[this] {
      store_queue_in_active_list(app);
      mark("save");
    }});
    register_library_commands(table);
    log::set_filter(log::Level::Info);
    log::capture(true);
    log::captured();
  }
  ~LibraryTest() override {
    log::capture(false);
    log::set_filter(log::Level::Warn);
  }

  // The library as a fresh start leaves it: the list "default" (id 1), active.
  void fresh_start(std::vector<Entry> queue = {}) {
    library->restore({}, std::nullopt, {}, queue);
    playlist->replace(std::move(queue), std::nullopt);
    forget_history();
  }

  Answer call(const std::string& name, Json args = Json::object()) {
    const Handler* h = table.find(name);
    EXPECT_NE(h, nullptr) << name;
    if (!h) return Answer::failure("no handler");
    Call c(app, name, "library", std::move(args));
    return (*h)(c);
  }

  void mark(const std::string& what) { marks.emplace_back(fw.emitted().size(), what); }
  std::vector<std::string> timeline() const {
    auto events = fw.emitted();
    std::vector<std::string> out;
    std::size_t m = 0;
    for (std::size_t i = 0; i <= events.size(); ++i) {
      while (m < marks.size() && marks[m].first == i) out.push_back(marks[m++].second);
      if (i < events.size()) out.push_back(events[i].event);
    }
    return out;
  }
  Json last(const std::string& event) const {
    auto events = fw.emitted();
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->event == event) return Json::parse(it->payload);
    return Json();
  }
  void forget_history() {
    fw.clear_emitted();
    marks.clear();
  }
  std::vector<Entry> entries_of(std::uint64_t id) {
    std::vector<Entry> out;
    library->edit([&](LibraryData& d) {
      std::function<void(const std::vector<Node>&)> walk = [&](const std::vector<Node>& nodes) {
        for (const auto& n : nodes) {
          if (n.id == id) out = n.entries;
          walk(n.children);
        }
      };
      walk(d.nodes);
    });
    return out;
  }
  template <class T>
  void poison(T& object) {
    try {
      object.edit([](auto&) -> int { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error&) {
    }
  }

  platform::FakeFramework fw;
  App app;
  std::shared_ptr<Playlist> playlist;
  std::shared_ptr<Library> library;
  CommandTable table;
  std::vector<std::pair<std::size_t, std::string>> marks;
};

}  // namespace nuvra::testing
