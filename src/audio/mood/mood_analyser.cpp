/*
 * Turns a block of samples into a slowly moving mood value. A spectrum yields brightness, flatness
 * and flux, which are blended with the level into a score; the score is smoothed, mapped to a
 * target between -1 and 1, and approached at a limited speed. The score's smoothing and the
 * previous spectrum carry over between calls.
 */
#include "audio/mood/mood_analyser.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "audio/engine/engine_shared.h"

namespace nuvra::audio {
namespace {

// Bin 0, the constant offset, is never returned. At 48000 Hz a bin is 23.4375 Hz wide, so 150 Hz
// gives 6.
std::size_t bin_of(float hz, float df) {
  float b = std::floor(hz / df);
  if (b < 1.0f) return 1;
  if (b > 1024.0f) return 1024;
  return static_cast<std::size_t>(b);
}

float target_of(float f) {
  // Scores from 0.4 to 0.6 are neutral; 0.71 gives 0.5 and 0.3 gives -0.5.
  return std::clamp((f - 0.6f) / 0.22f, 0.0f, 1.0f) - std::clamp((0.4f - f) / 0.2f, 0.0f, 1.0f);
}

}  // namespace

MoodMode mood_mode(const EngineShared& sh) {
  if (sh.playing.load() || sh.listening.load()) return MoodMode::Active;
  if (sh.total_frames.load() > 0 && sh.source_rate.load() > 0) return MoodMode::Paused;
  return MoodMode::Idle;
}

float MoodAnalyser::update(std::span<const float> samples, std::uint32_t sample_rate, float dt,
                           MoodMode mode) {
  if (mode == MoodMode::Paused) return mood_value_;
  float target = mood_value_;
  if (mode == MoodMode::Idle) {
    // The next score after idling is taken as it is, not blended with an old one.
    has_value_ = false;
    target = 0.0f;
  } else {
    // A new score, when this block allows one.
    std::optional<float> score = [&]() -> std::optional<float> {
      if (sample_rate == 0 || samples.size() < kFftSize) return std::nullopt;
      float sq = 0;
      for (std::size_t i = 0; i < kFftSize; ++i) sq += samples[i] * samples[i];
      const float level = 10.0f * std::log10(std::max(sq / 2048.0f, 1e-12f));
      if (level < -55.0f) return std::nullopt;
      const auto& w = hann_window();
      float* in = fft_.input();
      for (std::size_t i = 0; i < kFftSize; ++i) in[i] = samples[i] * w[i];
      if (!fft_.run()) return std::nullopt;
      const float df = static_cast<float>(sample_rate) / 2048.0f;
      const std::size_t j = bin_of(150.0f, df), last = bin_of(8000.0f, df), k = bin_of(40.0f, df);
      if (j >= last) return std::nullopt;
      float s = 0, c = 0, lg = 0;
      std::size_t n = 0;
      for (std::size_t b = j; b < last; ++b) {
        const float m = fft_.magnitude(b);
        s += m;
        c += static_cast<float>(b) * df * m;
        lg += std::log(std::max(m, 1e-7f));
        ++n;
      }
      if (s <= 1e-9f || n == 0) return std::nullopt;
      const float nf = static_cast<float>(n);
      // The magnitude-weighted mean frequency on a log scale: 800 Hz gives 0 and 3200 Hz gives 1.
      const float brightness = std::clamp((std::log2(c / s) - 9.643856f) * 0.5f, 0.0f, 1.0f);
      // Geometric over arithmetic mean: near 1 for an even spectrum, near 0 for a few strong
      // peaks.
      const float flatness = std::clamp((std::exp(lg / nf) / (s / nf) - 0.12f) / 0.53f, 0.0f, 1.0f);
      float flux = -0.15f;
      if (k < last) {
        float d = 0, t = 0;
        for (std::size_t b = k; b < last; ++b) {
          const float m = fft_.magnitude(b);
          // Only rising bins count, so a fading sound adds no flux.
          d += std::max(m - previous_[b], 0.0f);
          t += m;
          previous_[b] = m;
        }
        flux = d / std::max(t, 1e-9f) - 0.15f;
      }
      const float loud = std::clamp((level + 34.0f) / 24.0f, 0.0f, 1.0f);
      const float fluxscore = std::clamp(flux / 0.4f, 0.0f, 1.0f);
      return 0.3f * brightness + 0.3f * loud + 0.2f * flatness + 0.2f * fluxscore;
    }();
    if (score) {
      // The blend depends on elapsed time, not call count: 6 seconds close about 63% of the gap.
      const float f = has_value_ ? smoothed_ + (*score - smoothed_) * (1.0f - std::exp(-dt / 6.0f)) : *score;
      has_value_ = true;
      smoothed_ = f;
      target = target_of(f);
    } else if (has_value_) {
      // Without a new score, in a quiet passage for instance, the last smoothed one still sets the
      // target.
      target = target_of(smoothed_);
    }
  }
  // Moving by 1 takes at least 12 seconds, whatever the target does.
  const float step = dt / 12.0f;
  mood_value_ += std::clamp(target - mood_value_, -step, step);
  return mood_value_;
}

}  // namespace nuvra::audio
