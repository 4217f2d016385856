#pragma once
// The cancel handle of a running stem job. Set once from another thread, never cleared while the
// job runs; readers poll it without a lock.
#include <atomic>

namespace nuvra::audio {

struct CancelSlot {
  std::atomic<bool> cancelled{false};

  void cancel() { cancelled.store(true, std::memory_order_relaxed); }
  bool is_cancelled() const { return cancelled.load(std::memory_order_relaxed); }
};

}  // namespace nuvra::audio
