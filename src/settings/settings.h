#pragma once
// The preferences the windows share. Two texts, each behind a mutex of its own, and fifteen
// one-byte atomics read and written without a lock: there is no lock over the whole object, so a
// reader of several values may see one already changed and another not yet.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace nuvra {

class Settings {
 public:
  // Stored in the state file.
  std::atomic<bool> countdown{false};
  std::atomic<bool> shuffle{false};
  std::atomic<bool> repeat{false};
  std::atomic<std::uint8_t> visual{0};   // 0 bars, 1 oscilloscope, 2 waterfall, 3 logo
  std::atomic<bool> peaks{true};
  std::atomic<bool> echo{true};
  std::atomic<std::uint8_t> falloff{1};  // 0 slow, 1 normal, 2 fast
  std::atomic<bool> skip_silence{true};  // mirrors of the audio engine's two switches
  std::atomic<bool> level_match{false};
  std::atomic<bool> crt{false};
  std::atomic<bool> vis{false};          // the screen window shows the audio visualisation
  std::atomic<std::uint8_t> grip{100};   // slider grip size in per cent, 100..150
  std::atomic<bool> round{false};
  // Run-time only.
  std::atomic<bool> visualisation_active{false};
  std::atomic<bool> restored{false};     // false until the state file has been applied

  std::string lang() const;
  void set_lang(std::string code);
  std::string screen() const;
  void set_screen(std::string kind);
  // Runs fn(kind) with the screen lock held, for the one check-and-replace that must not be split.
  template <class F>
  void with_screen(F&& fn) {
    std::lock_guard lock(screen_mutex_);
    fn(screen_);
  }

 private:
  mutable std::mutex lang_mutex_;
  std::string lang_ = "pl";
  mutable std::mutex screen_mutex_;
  std::string screen_ = "random";  // "random" lets the screen window pick a kind
};

}  // namespace nuvra
