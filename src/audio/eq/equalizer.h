#pragma once
// The ten-band peaking equaliser with a preamplifier. Its settings are single atomic cells that the
// device callback reads without a lock; the filter coefficients are published under a sequence
// counter (odd while being rewritten), and each stream keeps its own copy (EqFilter).
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>

#include "audio/engine/atomic_f32.h"
#include "common/json.h"

namespace nuvra::audio {

inline constexpr std::size_t kBands = 10;
inline constexpr float kEqRange = 12.0f;
inline constexpr float kEqMinHz = 20.0f;
inline constexpr float kEqMaxHz = 20000.0f;
inline constexpr float kEqMinQ = 0.1f;
inline constexpr float kEqMaxQ = 10.0f;
inline constexpr std::array<float, kBands> kDefaultBands = {60,   170,  310,   600,   1000,
                                                            3000, 6000, 12000, 14000, 16000};

// One normalised second-order section (divided by a0).
struct Biquad {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  bool operator==(const Biquad&) const = default;
};

// What eq_state answers and the state save stores.
struct EqState {
  bool on = false;
  float preamp = 0;
  std::array<float, kBands> gains{};
  std::array<float, kBands> bands{};
  std::array<float, kBands> qualities{};
};
Json to_json(const EqState& s);

class Equalizer {
 public:
  Equalizer();  // Equalizer::new
  Equalizer(const Equalizer&) = delete;
  Equalizer& operator=(const Equalizer&) = delete;

  // Sanitises and stores what the lists give (at most ten each, bands in order; the rest keep
  // their values), then recomputes every section at the stored rate. Never fails.
  void set(float preamp, std::span<const float> gains, std::span<const float> frequencies,
           std::span<const float> qualities);
  // Recomputes for a new output rate; 0 or the same rate does nothing.
  void set_rate(std::uint32_t rate);

  bool on() const { return on_.load(std::memory_order_relaxed); }
  void set_on(bool v) { on_.store(v, std::memory_order_relaxed); }
  // On, and the preamp or some gain lies beyond 0.01 dB.
  bool is_active() const;

  float preamp() const { return preamp_.load(); }
  float gain(std::size_t band) const { return gains_[band].load(); }
  float frequency(std::size_t band) const { return freqs_[band].load(); }
  float quality(std::size_t band) const { return qs_[band].load(); }
  std::uint32_t sample_rate() const { return rate_.load(std::memory_order_relaxed); }
  std::uint32_t generation() const { return generation_.load(std::memory_order_seq_cst); }

  // A consistent copy of the sections; false (and `out` untouched) while a writer is at work.
  bool try_copy_coefficients(std::array<Biquad, kBands>& out) const;

  EqState state() const;

  static std::array<float, kBands> default_qualities();

 private:
  void recompute();  // under write_m_

  std::mutex write_m_;  // writers only (set, set_rate); the callback never takes it
  std::array<AtomicF32, kBands> gains_;
  std::array<AtomicF32, kBands> freqs_;
  std::array<AtomicF32, kBands> qs_;
  std::array<std::array<AtomicF32, 5>, kBands> coeffs_;
  AtomicF32 preamp_{0.0f};
  std::atomic<std::uint32_t> rate_{44100};
  std::atomic<std::uint32_t> generation_{0};
  std::atomic<bool> on_{false};
};

// The peaking section of one band at rate r (pass-through at or above 0.45 r).
Biquad peaking_section(float gain_db, float freq, float q, float rate);

}  // namespace nuvra::audio
