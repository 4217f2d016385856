#pragma once
// Dock: the shared state of the window group. It remembers which windows follow the main window
// during the current drag, where the main window was, which pages reported ready, which windows
// were minimised together with the main window, and a few first-show flags. Every field has its own
// lock and no operation here holds two of them; none is held across a window operation.
//
// Registered once at start-up by the windows' installer.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nuvra {

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Point&) const = default;
};

// A window that follows the main window: its position minus the main window's, taken when the
// docked set was worked out.
struct DockedWindow {
  std::string label;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  bool operator==(const DockedWindow&) const = default;
};

class Dock {
 public:
  using Clock = std::chrono::steady_clock;

  // How long `tube_show` waits for the screen page to report ready.
  std::chrono::milliseconds ready_wait{5000};
  // The time source of the drag bursts (tests step it by hand).
  std::function<Clock::time_point()> now = [] { return Clock::now(); };

  std::atomic<bool> main_dragging{false};
  std::atomic<bool> turntable_placed{false};
  std::atomic<bool> cassette_placed{false};

  // --- the current drag ---------------------------------------------------------------------
  std::vector<DockedWindow> docked() const;
  void set_docked(std::vector<DockedWindow> windows);
  std::vector<DockedWindow> take_docked();

  // Stores the position and gives the one it replaced.
  std::optional<Point> exchange_last_main(std::optional<Point> p);
  std::optional<Point> last_main() const;

  // True when the docked set must be worked out again: no move was followed yet in this burst, or
  // the last one is more than 250 ms ago. Records `at` as the last followed move either way.
  bool begin_followed_move(Clock::time_point at);
  void forget_last_move();

  // --- the main position applied by the start-up restore ------------------------------------
  void set_restored_main(std::optional<Point> p);
  std::optional<Point> restored_main() const;

  // --- pages that reported ready (only grows) ------------------------------------------------
  void mark_ready(const std::string& label);
  bool is_ready(const std::string& label) const;
  // Blocks until the label is ready or `wait` has passed; whether it is ready.
  bool wait_ready(const std::string& label, std::chrono::milliseconds wait);

  // --- the tab the options window was asked to open -----------------------------------------
  void set_options_tab(std::string tab);
  std::optional<std::string> take_options_tab();

  // --- windows minimised together with the main window ---------------------------------------
  // Held by the group minimising for the whole of its work (on the event-loop thread only).
  std::mutex minimised_mutex;
  std::vector<std::string> minimised_with_main;

 private:
  mutable std::mutex docked_mutex_;
  std::vector<DockedWindow> docked_;
  mutable std::mutex last_main_mutex_;
  std::optional<Point> last_main_;
  mutable std::mutex last_move_mutex_;
  std::optional<Clock::time_point> last_move_;
  mutable std::mutex restored_main_mutex_;
  std::optional<Point> restored_main_;
  mutable std::mutex ready_mutex_;
  std::condition_variable ready_changed_;
  std::set<std::string> ready_;
  std::mutex options_tab_mutex_;
  std::optional<std::string> options_tab_;
};

}  // namespace nuvra
