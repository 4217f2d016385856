#pragma once
// Waiting for what the engine's threads bring about. The bound only keeps a broken engine from
// hanging the run; no test measures how long anything takes.
#include <chrono>
#include <functional>
#include <thread>

namespace nuvra::fixtures {

inline bool wait_until(const std::function<bool()>& done, int seconds = 20,
                       const std::function<void()>& between = {}) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    if (between) between();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

}  // namespace nuvra::fixtures
