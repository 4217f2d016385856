#pragma once
// Integrated loudness (BS.1770: K-weighting, 400 ms blocks advancing by 100 ms, absolute gate at
// −70 LUFS and relative gate 10 LU below), the sample peak and the silence point of a whole track,
// and the level-matching gain derived from them.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "audio/loudness/k_weighting.h"

namespace nuvra::audio {

enum class MeasureOutcome { NoSilence, Silence, Cancelled };

struct Measurement {
  MeasureOutcome outcome = MeasureOutcome::NoSilence;
  uint64_t silence_frame = 0;     // with Silence: where the trailing silence begins (source frames)
  std::optional<float> loudness;  // LUFS; absent when nothing passed the gates
  float peak = 0.0f;              // largest sample magnitude
};

// Accumulates blocks of one track. Blocks come with their source-frame position.
class LoudnessMeter {
 public:
  LoudnessMeter(uint32_t sample_rate, uint16_t channels, float threshold);
  void add(std::span<const float> samples, uint64_t position);
  // total_frames caps the silence point (0 = unknown length).
  Measurement finish(uint64_t total_frames) const;

 private:
  uint32_t rate_;
  size_t channels_;
  float threshold_;
  size_t sub_block_frames_;
  std::vector<KWeighting> filters_;
  std::vector<double> sums_;
  std::vector<std::vector<double>> sub_blocks_;  // last four per-channel sums, oldest first
  std::vector<double> block_powers_;
  size_t frames_in_sub_block_ = 0;
  float peak_ = 0.0f;
  uint64_t last_loud_ = 0;
  bool loud_seen_ = false;
};

// Gated integrated loudness of the block powers, or nothing when no block passes both gates.
std::optional<float> gated_loudness(std::span<const double> block_powers);

// Decodes the whole track at `path`. `cancelled` is asked before every packet; when it answers true
// the outcome is Cancelled and nothing else is valid. A track that cannot be opened gives NoSilence
// without loudness.
Measurement measure_track(std::string_view path, float threshold,
                          const std::function<bool()>& cancelled);

// Brings a track to −18 LUFS, never so far that its peak would exceed 0.99; within [0.01, 100].
// 1.0 for a peak of 0 or below.
float level_gain_for(float loudness, float peak);

}  // namespace nuvra::audio
