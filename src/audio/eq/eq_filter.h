#pragma once
// The equaliser as one output stream runs it: its own copy of the sections and one history per
// filtered channel. Owned by the device callback alone; nothing here locks or allocates after
// construction.
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "audio/eq/equalizer.h"

namespace nuvra::audio {

class EqFilter {
 public:
  // `channels` histories (at least one), pass-through sections, preamp 1, not engaged.
  explicit EqFilter(std::size_t channels);

  // Once per block, before any sample: true when the block is to be filtered. Refreshes the
  // sections when the equaliser is not being rewritten, and clears the histories whenever the
  // filter switches between engaged and not engaged.
  bool prepare(const Equalizer& eq);
  // One sample of one channel, in time order per channel. A channel without a history passes
  // unchanged; a non-finite result clears that channel's history and gives the dry sample.
  float process(std::size_t channel, float sample);

  bool engaged() const { return engaged_; }
  std::size_t channels() const { return histories_.size(); }

 private:
  struct BandHistory {
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  };
  using ChannelHistory = std::array<BandHistory, kBands>;

  void clear_histories();

  std::vector<ChannelHistory> histories_;
  std::array<Biquad, kBands> coefficients_{};
  float preamp_gain_ = 1.0f;
  bool engaged_ = false;
};

// Defined here so that the device callback's loop has it inline, sample by sample.
inline float EqFilter::process(std::size_t channel, float sample) {
  if (channel >= histories_.size()) return sample;
  auto& hist = histories_[channel];
  float x = preamp_gain_ * sample;
  for (std::size_t k = 0; k < kBands; ++k) {
    const Biquad& c = coefficients_[k];
    BandHistory& h = hist[k];
    // The history terms are summed apart from the new input's, so each section adds only one
    // multiplication and one addition to the chain from input to output; summed in the written
    // order, the ten sections were one long chain of dependent additions.
    const float past = (c.b1 * h.x1 + c.b2 * h.x2) - (c.a1 * h.y1 + c.a2 * h.y2);
    const float y = c.b0 * x + past;
    h.x2 = h.x1;
    h.x1 = x;
    h.y2 = h.y1;
    h.y1 = y;
    x = y;
  }
  if (!std::isfinite(x)) {
    hist.fill(BandHistory{});
    return sample;
  }
  return x;
}

}  // namespace nuvra::audio
