#pragma once
// An App over the fake framework with a Playlist (clock injected), Settings, a fake file prober
// and a recorder of save requests placed among the emitted events.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "app/core/app.h"
#include "app/core/command.h"
#include "platform/fake/fake_framework.h"
#include "platform/log.h"
#include "playlist/commands.h"
#include "playlist/file_probe.h"
#include "playlist/playlist.h"
#include "settings/settings.h"

namespace nuvra::testing {

inline Entry local(const std::string& path, double duration = 1) {
  return Entry{path, path, duration, EntrySource::Local};
}

class PlaylistTest : public ::testing::Test {
 protected:
  PlaylistTest() : app(fw) {
    char tmpl[] = "/tmp/nuvra-playlist-XXXXXX";
    dir = ::mkdtemp(tmpl);
    playlist = std::make_shared<Playlist>([this] { return clock_value; });
    app.manage(playlist);
    settings = std::make_shared<Settings>();
    app.manage(settings);
    // A file "probes" when it exists and begins with "audio"; its length is the number after it.
    FileProber prober;
    prober.probe = [](const std::string& path) -> Result<double> {
      std::ifstream in(path, std::ios::binary);
      if (!in) return fail("nie mogę otworzyć pliku");
      std::string word;
      double seconds = 0;
      in >> word >> seconds;
      if (word != "audio") return fail("nieznany format");
      return seconds;
    };
    prober.caption = [](const std::string& path) {
      return std::filesystem::path(path).stem().string();
    };
    app.provide(std::move(prober));
    app.provide(SaveRequests{[this] {
      std::lock_guard lock(m);
      save_marks.push_back(fw.emitted().size());
      cv.notify_all();
    }});
    register_playlist_commands(table);
    log::set_filter(log::Level::Info);
    log::capture(true);
    log::captured();  // drop what earlier tests left
  }
  ~PlaylistTest() override {
    log::capture(false);
    log::set_filter(log::Level::Warn);
    std::filesystem::remove_all(dir);
  }

  Answer call(const std::string& name, Json args = Json::object()) {
    const Handler* h = table.find(name);
    EXPECT_NE(h, nullptr) << name;
    if (!h) return Answer::failure("no handler");
    Call c(app, name, "playlist", std::move(args));
    return (*h)(c);
  }

  // The emitted event names with "save" where a save was requested.
  std::vector<std::string> timeline() {
    std::lock_guard lock(m);
    auto events = fw.emitted();
    std::vector<std::string> out;
    std::size_t mark = 0;
    for (std::size_t i = 0; i <= events.size(); ++i) {
      while (mark < save_marks.size() && save_marks[mark] == i) {
        out.push_back("save");
        ++mark;
      }
      if (i < events.size()) out.push_back(events[i].event);
    }
    return out;
  }
  std::vector<platform::FakeFramework::Emitted> events_named(const std::string& name) {
    std::vector<platform::FakeFramework::Emitted> out;
    for (auto& e : fw.emitted())
      if (e.event == name) out.push_back(e);
    return out;
  }
  int saves() {
    std::lock_guard lock(m);
    return static_cast<int>(save_marks.size());
  }
  void forget_history() {
    std::lock_guard lock(m);
    fw.clear_emitted();
    save_marks.clear();
  }
  // Waits until the folder worker (or anyone) has requested `n` saves in all.
  bool wait_for_saves(int n) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(60),
                       [&] { return static_cast<int>(save_marks.size()) >= n; });
  }

  // A file under the temporary folder; "audio <seconds>" makes it probe.
  std::string make_file(const std::string& rel, const std::string& content = "audio 3") {
    auto p = dir / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }

  void poison() {
    try {
      playlist->edit([](PlaylistSnapshot&) -> int { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error&) {
    }
  }

  platform::FakeFramework fw;
  App app;
  std::shared_ptr<Playlist> playlist;
  std::shared_ptr<Settings> settings;
  CommandTable table;
  std::optional<std::uint64_t> clock_value = 1'700'000'000'000'000'000ull;
  std::filesystem::path dir;

  std::mutex m;
  std::condition_variable cv;
  std::vector<std::size_t> save_marks;
};

}  // namespace nuvra::testing
