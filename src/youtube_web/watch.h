#pragma once
// The YouTube web window's shared state: the `ended` of the page's last state report, so that each
// video reports its end once, and the move counter of the window created last.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace nuvra::youtube_web {

class Watch {
 public:
  std::mutex mutex;
  bool ended = false;  // guarded by mutex
  // One counter per created window, shared with the debounce threads of its moves.
  std::shared_ptr<std::atomic<std::uint64_t>> moves;  // guarded by mutex
};

}  // namespace nuvra::youtube_web
