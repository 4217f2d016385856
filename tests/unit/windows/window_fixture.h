#pragma once
// The harness over a framework that reports posted jobs, with a main window, the Dock registered and its ports counting what the
// window code asked of the features behind them.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app_harness.h"
#include "library/library.h"
#include "windows/dock.h"
#include "windows/window_hooks.h"

namespace nuvra::testing {

// Tells the test when a job is posted to the main thread, so that it can change the world between
// a query made off the main thread and the operation that follows it.
class WatchedFramework : public platform::FakeFramework {
 public:
  void post_to_main(std::function<void()> fn) override {
    platform::FakeFramework::post_to_main(std::move(fn));
    std::lock_guard lock(m_);
    ++posted_;
    cv_.notify_all();
  }
  int posted() {
    std::lock_guard lock(m_);
    return posted_;
  }
  void wait_posted(int n) {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return posted_ >= n; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int posted_ = 0;
};

inline platform::Monitor monitor(int x, int y, int w, int h, int taskbar = 0) {
  return platform::Monitor{"m", {x, y, w, h}, {x, y, w, h - taskbar}, 1.0};
}

class WindowsTest : public AppHarness<WatchedFramework> {
 protected:
  WindowsTest() {
    app.manage(dock);
    app.manage(std::make_shared<Library>());
    app.provide(WindowStorage{
        .load_layouts = [this] {
          ++loads;
          return stored;
        },
        .save_state = [this] { ++saves; },
        .save_before_exit = [this] { ++final_saves; },
    });
    app.provide(SkinEffects{[this](const std::string& l) { skinned.push_back(l); }});
    app.provide(SaveRequests{[this] { ++save_requests; }});
    fw.set_monitors({monitor(0, 0, 1920, 1080, 40)});
    platform::WindowConfig main;
    main.label = "main";
    main.width = 440;
    main.height = 195;
    main.x = 100;
    main.y = 100;
    fw.create_window(main);
    capture_log();
  }

  // Creates a window at a place with an outer size.
  void window_at(const std::string& label, int x, int y, int w, int h, bool visible = true) {
    window(label, x, y, w, h, visible);
  }
  platform::WindowInfo info(const std::string& label) { return fw.window(label).value(); }
  Point at(const std::string& label) {
    auto w = info(label);
    return Point{w.x, w.y};
  }
  std::string logged() { return log::captured(); }

  // Runs `body` on another thread while this one serves as the main thread; `between` runs on the
  // main thread after the body's first main-thread job was posted and before that job runs.
  void off_main(std::function<void()> body, std::function<void()> between = {}) {
    std::atomic<bool> done{false};
    const int before = fw.posted();
    std::thread t([&] {
      body();
      done = true;
    });
    if (between) {
      fw.wait_posted(before + 1);
      between();
    }
    while (!done) fw.run_pending();
    t.join();
    fw.run_pending();
  }

  std::shared_ptr<Dock> dock = std::make_shared<Dock>();
  StoredLayouts stored;
  int loads = 0;
  int saves = 0;
  int final_saves = 0;
  int save_requests = 0;
  std::vector<std::string> skinned;
};

}  // namespace nuvra::testing
