#pragma once
// The abort flag of the track the audio thread is opening right now. Opening an HTTP stream blocks
// the audio thread for as long as the server takes; Stop and the next Load reach that open through
// this slot and end it, so a server that hangs cannot hold every later command behind it.
#include <atomic>
#include <memory>
#include <mutex>

namespace nuvra::audio {

class OpeningSlot {
 public:
  // The audio thread, around each open.
  void arm(std::shared_ptr<std::atomic<bool>> flag) {
    std::lock_guard lock(m_);
    flag_ = std::move(flag);
  }
  void disarm() {
    std::lock_guard lock(m_);
    flag_.reset();
  }
  // Any thread: ends the open under way, if there is one.
  void abort() {
    std::lock_guard lock(m_);
    if (flag_) flag_->store(true);
  }

 private:
  std::mutex m_;
  std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace nuvra::audio
