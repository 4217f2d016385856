#pragma once
// The screen watchdog. The screen window's page sends a heartbeat every second; while the window
// is shown and not minimised, a pass every 2 s checks that one came within the last 12 s. A hung
// window is destroyed without a close request (its page could not answer one), the kind it showed
// is remembered as hung when it was a visualisation, the screen goes back to "random", the windows
// are told and a save is requested.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace nuvra {

class App;

class ScreenWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // The time source and the pause between passes; tests step the clock by hand.
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
  std::chrono::milliseconds interval{2000};
  std::chrono::milliseconds allowance{12000};

  // `shown`: the preset the page draws (empty when it draws none); under "random" that one, not
  // "random", is what a hang is blamed on.
  void heartbeat(std::string shown = {});
  std::string shown() const;
  void forget();
  // The time since the last heartbeat; a first look starts a full allowance.
  Clock::duration since_heartbeat();
  std::optional<Clock::time_point> last() const;

  // The watchdog thread holds the App: it is stopped and joined before the App goes away. A pass
  // that is running finishes first; no pass starts afterwards.
  ~ScreenWatch() { stop(); }
  void stop();

 private:
  friend void start_screen_watchdog(App& app);

  mutable std::mutex m_;
  std::optional<Clock::time_point> last_heartbeat_;
  std::string shown_;

  std::mutex run_m_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

// One pass; true when it found the screen window hung (and handled it).
bool watch_screen(App& app);
// Starts "nuvra-screen-watchdog"; without a thread the program runs without a watchdog.
void start_screen_watchdog(App& app);
// Stops the watchdog thread and waits for it (the exit paths call it before the App goes away).
void stop_screen_watchdog(App& app);
// At start-up: a remembered kind that the hung list holds becomes "random" (no event, no save).
void purge_hung_visual(App& app);

}  // namespace nuvra
