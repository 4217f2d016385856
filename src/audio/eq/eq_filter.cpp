#include "audio/eq/eq_filter.h"

#include <algorithm>
#include <cmath>

namespace nuvra::audio {

EqFilter::EqFilter(std::size_t channels) : histories_(std::max<std::size_t>(channels, 1)) {}

void EqFilter::clear_histories() {
  for (auto& h : histories_) h.fill(BandHistory{});
}

bool EqFilter::prepare(const Equalizer& eq) {
  if (!eq.is_active()) {
    if (engaged_) {
      clear_histories();
      engaged_ = false;
    }
    return false;
  }
  if (!engaged_) {
    clear_histories();
    engaged_ = true;
  }
  // A writer at work keeps last block's sections; the next block tries again.
  eq.try_copy_coefficients(coefficients_);
  preamp_gain_ = std::pow(10.0f, eq.preamp() / 20.0f);
  return true;
}

float EqFilter::process(std::size_t channel, float sample) {
  if (channel >= histories_.size()) return sample;
  auto& hist = histories_[channel];
  float x = preamp_gain_ * sample;
  for (std::size_t k = 0; k < kBands; ++k) {
    const Biquad& c = coefficients_[k];
    BandHistory& h = hist[k];
    float y = c.b0 * x + c.b1 * h.x1 + c.b2 * h.x2 - c.a1 * h.y1 - c.a2 * h.y2;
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
