/*
 * Derives times and recent samples from separately loaded atomics; the stem slot hands out owning
 * copies, so a replaced source lives until its last user lets go.
 */
#include "audio/engine/engine_shared.h"

#include <cmath>

namespace nuvra::audio {

std::shared_ptr<StemSource> EngineShared::stem_source() const {
  std::shared_lock lock(stems_m);
  return stems;
}

void EngineShared::set_stem_source(std::shared_ptr<StemSource> s) {
  std::shared_ptr<StemSource> old;
  {
    std::unique_lock lock(stems_m);
    old = std::move(stems);
    stems = std::move(s);
  }
  // The previous source is released outside the lock.
}

void EngineShared::clear_analysis() {
  // The counter stays as it is, so the reading window does not jump.
  for (auto& v : analysis) v.store(0.0f);
}

void EngineShared::recent_samples(std::span<float> out) const {
  const std::uint64_t n = out.size();
  const std::uint64_t counter = analysis_pos.load(std::memory_order_acquire);
  const std::uint64_t start = counter < n ? 0 : counter - n;
  // The mask wraps the index: counter 5000 with n 2048 reads slots 2952 to 4095, then 0 to 903. An
  // n above 4096 would repeat slots.
  for (std::uint64_t i = 0; i < n; ++i) out[i] = analysis[(start + i) & (kAnalysisSize - 1)].load();
}

double EngineShared::position() const {
  const double src = source_rate.load();
  const double out = sample_rate.load();
  double p = 0;
  // The two counters run at different rates: 441000 / 44100 + 96000 / 48000 gives 12 s.
  if (src != 0) p += static_cast<double>(base_frame.load()) / src;
  if (out != 0) p += static_cast<double>(played_frames.load()) / out;
  return p;
}

double EngineShared::duration() const {
  const auto total = total_frames.load();
  const auto src = source_rate.load();
  if (total == 0 || src == 0) return 0;
  return static_cast<double>(total) / src;
}

}  // namespace nuvra::audio
