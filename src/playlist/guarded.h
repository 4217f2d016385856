#pragma once
// A value behind a mutex that stays unusable once a locked section ended abnormally. The queue and
// the library treat such a value as unavailable for the rest of the run: readers get the empty
// value and writers drop their input, rather than working on a record left half-changed.
#include <mutex>
#include <optional>
#include <type_traits>

namespace nuvra {

template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  // Runs f on the value under the lock. Answers none when the value is poisoned (f does not run);
  // an exception escaping f poisons the value and goes on to the caller. For a void f the answer
  // is whether it ran.
  template <class F>
  auto with(F&& f) {
    using R = std::invoke_result_t<F, T&>;
    std::lock_guard lock(m_);
    if constexpr (std::is_void_v<R>) {
      if (poisoned_) return false;
      Poison guard{poisoned_};
      f(value_);
      guard.done = true;
      return true;
    } else {
      if (poisoned_) return std::optional<R>{};
      Poison guard{poisoned_};
      std::optional<R> r(f(value_));
      guard.done = true;
      return r;
    }
  }

  bool poisoned() const {
    std::lock_guard lock(m_);
    return poisoned_;
  }

 private:
  struct Poison {
    bool& flag;
    bool done = false;
    ~Poison() {
      if (!done) flag = true;
    }
  };

  mutable std::mutex m_;
  bool poisoned_ = false;
  T value_{};
};

}  // namespace nuvra
