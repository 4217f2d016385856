#pragma once
// The harness with Playlist and Library, recording ports for the account services and the caption
// fix, and a save request that mirrors the queue into the active list as the state save does.
// timeline() lists events, saves and port calls in the order they happened.
#include <gtest/gtest.h>

#include <memory>

#include "app_harness.h"
#include "library/commands.h"
#include "library/library.h"
#include "library/library_hooks.h"
#include "library/queue_mirror.h"
#include "playlist/playlist.h"

namespace nuvra::testing {

inline Entry track(const std::string& path) { return Entry{path, path, 1, EntrySource::Local}; }

inline Node list(std::uint64_t id, std::string name, std::size_t songs = 0,
                 std::vector<Node> children = {}) {
  Node n{id, std::move(name), {}, std::move(children)};
  for (std::size_t i = 0; i < songs; ++i) n.entries.push_back(track(n.name + std::to_string(i)));
  return n;
}

class LibraryTest : public AppHarness<> {
 protected:
  LibraryTest() {
    caller_label = "library";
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
    capture_log(log::Level::Info);
  }

  void fresh_start(std::vector<Entry> queue = {}) {
    library->restore({}, std::nullopt, {}, queue);
    playlist->replace(std::move(queue), std::nullopt);
    forget_history();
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

  std::shared_ptr<Playlist> playlist;
  std::shared_ptr<Library> library;
};

}  // namespace nuvra::testing
