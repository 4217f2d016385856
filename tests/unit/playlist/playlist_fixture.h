#pragma once
// The harness with a Playlist (clock injected), Settings, a fake file prober and the save requests
// marked among the emitted events.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "app_harness.h"
#include "playlist/commands.h"
#include "playlist/file_probe.h"
#include "playlist/playlist.h"
#include "settings/settings.h"

namespace nuvra::testing {

inline Entry local(const std::string& path, double duration = 1) {
  return Entry{path, path, duration, EntrySource::Local};
}

class PlaylistTest : public AppHarness<> {
 protected:
  PlaylistTest() {
    caller_label = "playlist";
    use_temp_folder();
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
    app.provide(SaveRequests{[this] { mark("save"); }});
    register_playlist_commands(table);
    capture_log(log::Level::Info);
  }

  int saves() { return marks_of("save"); }
  // Waits until the folder worker (or anyone) has requested `n` saves in all.
  bool wait_for_saves(int n) { return wait_for_marks("save", n); }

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

  std::shared_ptr<Playlist> playlist;
  std::shared_ptr<Settings> settings;
  std::optional<std::uint64_t> clock_value = 1'700'000'000'000'000'000ull;
};

}  // namespace nuvra::testing
