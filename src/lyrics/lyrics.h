#pragma once
// The lyrics feature's shared state object: the gate that lets one request to the lyrics service run
// at a time in the whole process and starts consecutive requests at least 350 ms apart.
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace nuvra {

class Lyrics {
 public:
  using Clock = std::chrono::steady_clock;

  // The gate's clock and its pause, replaceable so tests need not wait.
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
  std::function<void(Clock::duration)> sleep = [](Clock::duration d) { std::this_thread::sleep_for(d); };

  std::mutex mutex;
  std::optional<Clock::time_point> last_start;  // guarded by mutex; none until the first request
  bool broken = false;                          // guarded by mutex; a lookup died holding it
};

}  // namespace nuvra
