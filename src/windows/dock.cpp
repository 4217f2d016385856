/*
 * Guards the window group's shared values, handing out copies so that callers keep no reference
 * into the locked data. During a drag it holds the main window's last position and the docked
 * list, and begin_followed_move tells the caller when that list is stale. Taking the list or the
 * options tab also clears it under the same lock, so two callers cannot both receive it. Page
 * readiness pairs a set with a condition variable, on which a thread can block.
 */
#include "windows/dock.h"

namespace nuvra {

namespace {
// A pause longer than this between two moves of the main window starts a new burst, whose first
// move works the docked set out again from the windows' current places.
constexpr auto kBurstGap = std::chrono::milliseconds(250);
}  // namespace

std::vector<DockedWindow> Dock::docked() const {
  std::lock_guard lock(docked_mutex_);
  return docked_;
}

void Dock::set_docked(std::vector<DockedWindow> windows) {
  std::lock_guard lock(docked_mutex_);
  docked_ = std::move(windows);
}

std::vector<DockedWindow> Dock::take_docked() {
  std::lock_guard lock(docked_mutex_);
  return std::exchange(docked_, {});
}

std::optional<Point> Dock::exchange_last_main(std::optional<Point> p) {
  std::lock_guard lock(last_main_mutex_);
  return std::exchange(last_main_, p);
}

std::optional<Point> Dock::last_main() const {
  std::lock_guard lock(last_main_mutex_);
  return last_main_;
}

bool Dock::begin_followed_move(Clock::time_point at) {
  std::lock_guard lock(last_move_mutex_);
  // A gap of exactly 250 ms stays in the burst: after a reset, moves at 0, 200 and 450 ms give
  // true, false, false, and one at 701 ms gives true.
  const bool again = !last_move_ || at - *last_move_ > kBurstGap;
  last_move_ = at;
  return again;
}

void Dock::forget_last_move() {
  std::lock_guard lock(last_move_mutex_);
  last_move_.reset();
}

void Dock::set_restored_main(std::optional<Point> p) {
  std::lock_guard lock(restored_main_mutex_);
  restored_main_ = p;
}

std::optional<Point> Dock::restored_main() const {
  std::lock_guard lock(restored_main_mutex_);
  return restored_main_;
}

void Dock::mark_ready(const std::string& label) {
  {
    std::lock_guard lock(ready_mutex_);
    ready_.insert(label);
  }
  // Wakes every waiter because they may be waiting for different labels; wait_ready rechecks its
  // own.
  ready_changed_.notify_all();
}

bool Dock::is_ready(const std::string& label) const {
  std::lock_guard lock(ready_mutex_);
  return ready_.count(label) > 0;
}

bool Dock::wait_ready(const std::string& label, std::chrono::milliseconds wait) {
  std::unique_lock lock(ready_mutex_);
  return ready_changed_.wait_for(lock, wait, [&] { return ready_.count(label) > 0; });
}

void Dock::set_options_tab(std::string tab) {
  std::lock_guard lock(options_tab_mutex_);
  options_tab_ = std::move(tab);
}

std::optional<std::string> Dock::take_options_tab() {
  std::lock_guard lock(options_tab_mutex_);
  return std::exchange(options_tab_, std::nullopt);
}

}  // namespace nuvra
