#pragma once
// Fixed-ratio sample-rate conversion of interleaved f32 over libsoxr, fed in whole chunks of 1024
// frames per channel. Shared by the decoder thread and the stem mixer.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/result.h"

namespace nuvra {

class Resampler {
 public:
  static constexpr size_t CHUNK_FRAMES = 1024;

  // "nie mogę przygotować przeliczania {} Hz → {} Hz: {}" on failure.
  static Result<Resampler> create(uint32_t input_rate, uint32_t output_rate, uint16_t channels);

  Resampler(Resampler&&) noexcept;
  Resampler& operator=(Resampler&&) noexcept;
  ~Resampler();

  // Appends to `out` what the whole chunks among the pending input and `samples` yield; the rest
  // (fewer than CHUNK_FRAMES frames) waits for the next call.
  Result<void> process(std::span<const float> samples, std::vector<float>& out);
  // End of the input: converts what is still pending and drains the converter's delay line into
  // `out`, so the last few milliseconds of a track are not lost. Afterwards it is as after reset().
  Result<void> flush(std::vector<float>& out);
  // Drops pending input and the converter's state (after a seek).
  void reset();

  uint16_t channels() const { return channels_; }
  // Frames waiting for a whole chunk.
  size_t pending_frames() const { return pending_.size() / channels_; }

 private:
  struct Converter;
  Resampler() = default;
  Result<void> convert(const float* input, size_t frames, std::vector<float>& out);

  std::unique_ptr<Converter> converter_;
  std::vector<float> pending_;
  std::vector<float> scratch_;
  uint16_t channels_ = 1;
  double ratio_ = 1.0;
};

}  // namespace nuvra
