#pragma once
// The one harness of the unit tests that need the program's App: an App over the fake framework
// (or a subclass of it), a command table and a call helper, a private temporary folder that can
// stand in for the roaming data folder, windows on the fake desktop, the log captured, and a
// timeline that places the test's own marks (a save request, a port call) among the events the
// framework saw. The feature fixtures build on it and add only their feature's objects and ports.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/core/app.h"
#include "app/core/command.h"
#include "platform/fake/fake_framework.h"
#include "platform/log.h"

namespace nuvra::testing {

template <class Framework = platform::FakeFramework>
class AppHarness : public ::testing::Test {
 protected:
  AppHarness() : app(fw) {}
  ~AppHarness() override {
    if (capturing_) {
      log::capture(false);
      log::set_filter(log::Level::Warn);
    }
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }

  // A fresh temporary folder in `dir`; with `roaming` the program's data folder lies in it.
  void use_temp_folder(bool roaming = false) {
    char tmpl[] = "/tmp/nuvra-test-XXXXXX";
    dir = ::mkdtemp(tmpl);
    if (roaming) ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
  }
  // The program's folder under the roaming data folder.
  std::string app_dir() const { return (dir / "app.nuvra.player").string(); }

  // Captures the log from here on at `level`; what earlier tests left is dropped.
  void capture_log(log::Level level = log::Level::Warn) {
    log::set_filter(level);
    log::capture(true);
    (void)log::captured();
    capturing_ = true;
  }

  // Waits (up to a minute: the machine may be loaded) until `done` holds; false when it never did.
  template <class F>
  bool wait_until(F done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // The whole content of a file; empty when it cannot be read.
  static std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // Runs a command's row as the page of window `caller_label` would call it.
  Answer call(const std::string& name, Json args = Json::object()) {
    const Handler* h = table.find(name);
    EXPECT_NE(h, nullptr) << name;
    if (!h) return Answer::failure("no handler");
    Call c(app, name, caller_label, std::move(args));
    return (*h)(c);
  }

  // A window on the fake desktop at a physical place with a size.
  void window(const std::string& label, int x, int y, double w, double h, bool visible = true) {
    platform::WindowConfig c;
    c.label = label;
    c.x = x;
    c.y = y;
    c.width = w;
    c.height = h;
    c.visible = visible;
    fw.create_window(c);
  }

  // --- the timeline ------------------------------------------------------------------------------
  // Places `what` after the events emitted so far; any thread.
  void mark(const std::string& what) {
    std::lock_guard lock(marks_m_);
    marks_.emplace_back(fw.emitted().size(), what);
    marks_cv_.notify_all();
  }
  int marks_of(const std::string& what) {
    std::lock_guard lock(marks_m_);
    int n = 0;
    for (const auto& m : marks_) n += m.second == what;
    return n;
  }
  // Waits (up to a minute) until `what` was marked `n` times in all.
  bool wait_for_marks(const std::string& what, int n) {
    std::unique_lock lock(marks_m_);
    return marks_cv_.wait_for(lock, std::chrono::seconds(60), [&] {
      int count = 0;
      for (const auto& m : marks_) count += m.second == what;
      return count >= n;
    });
  }
  // The emitted event names with the marks where they were made.
  std::vector<std::string> timeline() {
    std::lock_guard lock(marks_m_);
    auto events = fw.emitted();
    std::vector<std::string> out;
    std::size_t m = 0;
    for (std::size_t i = 0; i <= events.size(); ++i) {
      while (m < marks_.size() && marks_[m].first == i) out.push_back(marks_[m++].second);
      if (i < events.size()) out.push_back(events[i].event);
    }
    return out;
  }
  void forget_history() {
    std::lock_guard lock(marks_m_);
    fw.clear_emitted();
    marks_.clear();
  }
  std::vector<std::string> event_names() const {
    std::vector<std::string> out;
    for (const auto& e : fw.emitted()) out.push_back(e.event);
    return out;
  }
  std::vector<platform::FakeFramework::Emitted> events_named(const std::string& name) const {
    std::vector<platform::FakeFramework::Emitted> out;
    for (auto& e : fw.emitted())
      if (e.event == name) out.push_back(e);
    return out;
  }
  // The payload of the last `event`; null when there was none.
  Json last(const std::string& event) const {
    auto events = fw.emitted();
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->event == event) return Json::parse(it->payload);
    return Json();
  }

  Framework fw;
  App app;
  CommandTable table;
  std::string caller_label = "main";
  std::filesystem::path dir;

 private:
  bool capturing_ = false;
  std::mutex marks_m_;
  std::condition_variable marks_cv_;
  std::vector<std::pair<std::size_t, std::string>> marks_;
};

}  // namespace nuvra::testing
