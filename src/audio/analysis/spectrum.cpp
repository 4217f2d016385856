/*
 * Turns the newest samples into band levels: window, transform, strongest bin per band, then
 * decibels mapped to 0..1. Each Analyser reuses one transform buffer, so calls on the same object
 * must not overlap.
 */
#include "audio/analysis/spectrum.h"

#include <algorithm>
#include <cmath>

#include "audio/engine/engine_shared.h"

namespace nuvra::audio {

std::array<float, kSpectrumBands> Analyser::spectrum(const EngineShared& shared) {
  const std::uint32_t rate = shared.sample_rate.load();
  if (rate == 0 || !(shared.playing.load() || shared.listening.load())) return {};
  std::array<float, kFftSize> samples;
  shared.recent_samples(samples);
  return levels(samples, rate);
}

std::array<float, kSpectrumBands> Analyser::levels(std::span<const float> samples, std::uint32_t rate) {
  std::array<float, kSpectrumBands> out{};
  if (rate == 0 || samples.size() < kFftSize) return out;
  const auto& w = hann_window();
  float* in = fft_.input();
  for (std::size_t i = 0; i < kFftSize; ++i) in[i] = samples[i] * w[i];
  if (!fft_.run()) return out;
  const float df = static_cast<float>(rate) / 2048.0f;
  // A sine of amplitude A centred on a bin has magnitude A * sum / 2, so this factor brings it
  // back to A.
  const float norm = 2.0f / hann_window_sum();
  for (std::size_t k = 0; k < kSpectrumBands; ++k) {
    const float kf = static_cast<float>(k);
    // At 44,100 Hz a bin is about 21.5 Hz wide, so band 0 (40 to 51 Hz) covers bins 1 and 2. The
    // lower limit of 1 keeps out the DC bin.
    std::size_t lo = static_cast<std::size_t>(
        std::max(1.0f, std::floor(40.0f * std::pow(400.0f, kf / 24.0f) / df)));
    std::size_t hi = static_cast<std::size_t>(std::ceil(40.0f * std::pow(400.0f, (kf + 1.0f) / 24.0f) / df));
    // At 192,000 Hz band 0 would end at bin 1, where it starts; this leaves it one bin.
    hi = std::max(hi, lo + 1);
    // At low rates the upper bands lie above half the rate and stay 0.
    if (lo >= kFftBins) continue;
    float peak = 0;
    for (std::size_t b = lo; b < std::min(hi, kFftBins); ++b) {
      const float m = fft_.magnitude(b);
      if (m > peak) peak = m;  // a NaN magnitude never wins
    }
    // The floor keeps silence away from log10(0).
    const float db = 20.0f * std::log10(std::max(peak * norm, 1e-9f));
    // -78 dB gives 0, -45 dB gives 0.5, and -12 dB or louder gives 1.
    out[k] = std::clamp((db + 78.0f) / 66.0f, 0.0f, 1.0f);
  }
  return out;
}

}  // namespace nuvra::audio
