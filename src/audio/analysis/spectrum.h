#pragma once
// The spectrum of what is heard: 24 band levels between 0 and 1 on a logarithmic scale from 40 Hz
// to 16 kHz, from the 2,048 newest samples of the analysis ring.
#include <array>
#include <span>

#include "audio/analysis/fft.h"

namespace nuvra::audio {

struct EngineShared;

inline constexpr std::size_t kSpectrumBands = 24;

class Analyser {
 public:
  // 24 zeros unless something plays (or is captured) at a known rate.
  std::array<float, kSpectrumBands> spectrum(const EngineShared& shared);
  // The levels of 2,048 given samples at `sample_rate`.
  std::array<float, kSpectrumBands> levels(std::span<const float> samples, std::uint32_t sample_rate);

 private:
  RealFft fft_;
};

}  // namespace nuvra::audio
