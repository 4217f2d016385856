#pragma once
// The harness with Settings, the state store and every feature's part of the
// state file installed (each finds its feature's object when it runs, so a test registers only
// what it needs), the roaming folder in a fresh temporary folder, and the save thread run on a
// std::thread that the test can hold and join.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "app_harness.h"
#include "common/atomic_file.h"
#include "audio/install.h"
#include "library/install.h"
#include "library/library_hooks.h"
#include "playlist/install.h"
#include "settings/install.h"
#include "settings/settings.h"
#include "skins/install.h"
#include "state/state_store.h"
#include "windows/install.h"

namespace nuvra::testing {

class StateTest : public AppHarness<> {
 protected:
  StateTest() {
    use_temp_folder(/*roaming=*/true);
    settings = std::make_shared<Settings>();
    app.manage(settings);
    store = &install_state_store(app);
    for (auto part : {audio_state_part(app), playlist_state_part(app), settings_state_part(app),
                      windows_state_part(app), library_state_part(app), skins_state_part(app)})
      add_state_part(app, std::move(part));
    store->spawn_thread = [this](const std::string& name, std::function<void()> body) {
      thread_names.push_back(name);
      threads.emplace_back(std::move(body));
      return true;
    };
    app.provide(CaptionFixing{[this](App&) { ++caption_fixes; }});
    capture_log();
  }
  ~StateTest() override {
    release_save_threads();
    join_threads();
  }

  // Holds every "nuvra-save" thread at its wait until release_save_threads().
  void hold_save_threads() {
    store->wait_before_save = [f = gate.get_future().share()] { f.wait(); };
  }
  void release_save_threads() {
    if (!released) gate.set_value();
    released = true;
  }
  void join_threads() {
    for (auto& t : threads)
      if (t.joinable()) t.join();
  }

  std::string path() const { return app_dir() + "/state.json"; }
  std::string file() const {
    auto r = read_file(path());
    return r ? *r : std::string();
  }
  Persisted saved() const {
    auto p = parse_persisted(file());
    EXPECT_TRUE(p.ok()) << (p ? "" : p.error());
    return p ? *p : Persisted{};
  }
  void write_file(const std::string& text) {
    std::filesystem::create_directories(app_dir());
    ASSERT_TRUE(write_atomic(path(), text).ok());
  }
  std::shared_ptr<Settings> settings;
  StateStore* store = nullptr;
  std::vector<std::string> thread_names;
  std::vector<std::thread> threads;
  std::promise<void> gate;
  bool released = false;
  int caption_fixes = 0;
};

}  // namespace nuvra::testing
