#pragma once
// The mood value: how energetic the music sounds, from −1 to 1. Every tick scores brightness,
// loudness, spectral flatness and flux of the newest 2,048 samples, smooths the score over about
// six seconds and lets the published value move toward its target by at most dt / 12.
#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "audio/analysis/fft.h"

namespace nuvra::audio {

struct EngineShared;

enum class MoodMode { Active, Paused, Idle };

MoodMode mood_mode(const EngineShared& shared);

class MoodAnalyser {
 public:
  // Returns the new mood value.
  float update(std::span<const float> samples, std::uint32_t sample_rate, float dt, MoodMode mode);
  float value() const { return mood_value_; }
  bool has_value() const { return has_value_; }
  float smoothed() const { return smoothed_; }

 private:
  RealFft fft_;
  std::array<float, kFftBins> previous_{};
  bool has_value_ = false;
  float smoothed_ = 0;
  float mood_value_ = 0;
};

}  // namespace nuvra::audio
