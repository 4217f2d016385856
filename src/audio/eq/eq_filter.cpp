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

}  // namespace nuvra::audio
