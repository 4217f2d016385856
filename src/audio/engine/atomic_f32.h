#pragma once
// An f32 shared between threads without a lock: its bit pattern in a 32-bit atomic. The bits
// matter where +0.0 carries a meaning of its own (a level gain of +0.0 means "none set").
#include <atomic>
#include <bit>
#include <cstdint>

namespace nuvra::audio {

class AtomicF32 {
 public:
  AtomicF32() : AtomicF32(0.0f) {}
  explicit AtomicF32(float v) : bits_(std::bit_cast<std::uint32_t>(v)) {}
  float load(std::memory_order o = std::memory_order_relaxed) const {
    return std::bit_cast<float>(bits_.load(o));
  }
  void store(float v, std::memory_order o = std::memory_order_relaxed) {
    bits_.store(std::bit_cast<std::uint32_t>(v), o);
  }
  std::uint32_t bits(std::memory_order o = std::memory_order_relaxed) const { return bits_.load(o); }

 private:
  std::atomic<std::uint32_t> bits_;
};

}  // namespace nuvra::audio
