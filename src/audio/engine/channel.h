#pragma once
// An unbounded multi-producer, single-consumer channel. The channel closes for the receiver when
// the last sender copy is gone; a send fails once the receiver is gone. Senders never block.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace nuvra::audio {

template <class T>
class Receiver;

namespace channel_detail {
template <class T>
struct Core {
  std::mutex m;
  std::condition_variable cv;
  std::deque<T> queue;
  bool senders_gone = false;
  bool receiver_gone = false;
};
template <class T>
struct SenderToken {
  explicit SenderToken(std::shared_ptr<Core<T>> c) : core(std::move(c)) {}
  ~SenderToken() {
    {
      std::lock_guard lock(core->m);
      core->senders_gone = true;
    }
    core->cv.notify_all();
  }
  std::shared_ptr<Core<T>> core;
};
}  // namespace channel_detail

template <class T>
class Sender {
 public:
  Sender() = default;
  // False when the receiver is gone; the message is dropped then.
  bool send(T value) const {
    if (!token_) return false;
    auto& c = *token_->core;
    {
      std::lock_guard lock(c.m);
      if (c.receiver_gone) return false;
      c.queue.push_back(std::move(value));
    }
    c.cv.notify_one();
    return true;
  }
  explicit operator bool() const { return token_ != nullptr; }
  void reset() { token_.reset(); }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel();
  std::shared_ptr<channel_detail::SenderToken<T>> token_;
};

enum class RecvStatus { Message, Empty, Closed };

template <class T>
class Receiver {
 public:
  Receiver() = default;
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& o) noexcept {
    release();
    core_ = std::move(o.core_);
    return *this;
  }
  ~Receiver() { release(); }

  // Takes a message if one is waiting.
  RecvStatus try_recv(std::optional<T>& out) { return wait(out, [](auto&, auto&) { return false; }); }
  // Waits for a message without limit.
  RecvStatus recv(std::optional<T>& out) {
    return wait(out, [](std::condition_variable& cv, std::unique_lock<std::mutex>& l) {
      cv.wait(l);
      return true;
    });
  }
  // Waits until `deadline` at most.
  template <class Clock, class Dur>
  RecvStatus recv_until(std::optional<T>& out, std::chrono::time_point<Clock, Dur> deadline) {
    return wait(out, [&](std::condition_variable& cv, std::unique_lock<std::mutex>& l) {
      return cv.wait_until(l, deadline) == std::cv_status::no_timeout || Clock::now() < deadline;
    });
  }
  template <class Rep, class Per>
  RecvStatus recv_for(std::optional<T>& out, std::chrono::duration<Rep, Per> d) {
    return recv_until(out, std::chrono::steady_clock::now() + d);
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel();

  // `block` waits once and says whether waiting may go on.
  template <class Block>
  RecvStatus wait(std::optional<T>& out, Block block) {
    out.reset();
    if (!core_) return RecvStatus::Closed;
    std::unique_lock lock(core_->m);
    for (;;) {
      if (!core_->queue.empty()) {
        out.emplace(std::move(core_->queue.front()));
        core_->queue.pop_front();
        return RecvStatus::Message;
      }
      if (core_->senders_gone) return RecvStatus::Closed;
      if (!block(core_->cv, lock)) return RecvStatus::Empty;
    }
  }
  void release() {
    if (!core_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(core_->m);
      core_->receiver_gone = true;
      dropped.swap(core_->queue);  // messages (and their reply ends) go outside the lock
    }
    core_.reset();
  }

  std::shared_ptr<channel_detail::Core<T>> core_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto core = std::make_shared<channel_detail::Core<T>>();
  Sender<T> s;
  s.token_ = std::make_shared<channel_detail::SenderToken<T>>(core);
  Receiver<T> r;
  r.core_ = std::move(core);
  return {std::move(s), std::move(r)};
}

}  // namespace nuvra::audio
