/*
 * Reduces the newest samples to a short row of signed peaks for drawing; waveform fetches the
 * samples and chunk_peaks condenses them.
 */
#include "audio/analysis/waveform.h"

#include <algorithm>
#include <cmath>

#include "audio/engine/engine_shared.h"

namespace nuvra::audio {

std::vector<float> chunk_peaks(std::span<const float> samples, std::size_t chunk) {
  std::vector<float> out;
  // A zero step would never advance the loop.
  if (chunk == 0) return out;
  for (std::size_t start = 0; start < samples.size(); start += chunk) {
    float e = 0;
    const std::size_t end = std::min(samples.size(), start + chunk);
    for (std::size_t i = start; i < end; ++i)
      if (std::fabs(e) < std::fabs(samples[i])) e = samples[i];
    // The sign is kept: {0.2, -0.7, 0.7} gives -0.7, as the later equal magnitude does not replace
    // it.
    out.push_back(std::clamp(e, -1.0f, 1.0f));
  }
  return out;
}

std::array<float, kWaveformPoints> waveform(const EngineShared& shared) {
  std::array<float, kWaveformPoints> out{};
  if (!(shared.playing.load() || shared.listening.load())) return out;
  // 128 * 8 = 1,024 samples, so chunks of 8 give exactly one peak per point.
  std::vector<float> samples(kWaveformPoints * 8);
  shared.recent_samples(samples);
  auto peaks = chunk_peaks(samples, 8);
  std::copy_n(peaks.begin(), std::min(peaks.size(), out.size()), out.begin());
  return out;
}

}  // namespace nuvra::audio
