/*
 * Wraps one FFTW plan together with the two buffers it is bound to, and supplies the Hann window.
 * A caller fills input(), calls run() and then reads bin() or magnitude(), which show the old
 * result until the next run.
 */
#include "audio/analysis/fft.h"

#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <mutex>

namespace nuvra::audio {
namespace {
// Function-local, so it exists before the first RealFft locks it, even during static
// initialisation.
std::mutex& planner_mutex() {
  static std::mutex m;
  return m;
}
}  // namespace

RealFft::RealFft() {
  std::lock_guard lock(planner_mutex());
  in_ = fftwf_alloc_real(kFftSize);
  auto* out = fftwf_alloc_complex(kFftBins);
  out_ = out;
  if (in_) std::memset(in_, 0, sizeof(float) * kFftSize);
  // FFTW_ESTIMATE plans without measuring, so the zeros written above survive. If an allocation
  // failed, plan_ stays null and run() reports false.
  if (in_ && out) plan_ = fftwf_plan_dft_r2c_1d(static_cast<int>(kFftSize), in_, out, FFTW_ESTIMATE);
}

RealFft::~RealFft() {
  std::lock_guard lock(planner_mutex());
  if (plan_) fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
  fftwf_free(in_);
  fftwf_free(out_);
}

bool RealFft::run() {
  if (!plan_) return false;
  fftwf_execute(static_cast<fftwf_plan>(plan_));
  return true;
}

std::complex<float> RealFft::bin(std::size_t b) const {
  const auto* out = static_cast<const fftwf_complex*>(out_);
  return {out[b][0], out[b][1]};
}

float RealFft::magnitude(std::size_t b) const {
  // Not normalised, and b is not checked: it must be below kFftBins.
  const auto* out = static_cast<const fftwf_complex*>(out_);
  return std::sqrt(out[b][0] * out[b][0] + out[b][1] * out[b][1]);
}

const std::array<float, kFftSize>& hann_window() {
  static const std::array<float, kFftSize> w = [] {
    std::array<float, kFftSize> a{};
    for (std::size_t i = 0; i < kFftSize; ++i)
      a[i] = 0.5f - 0.5f * std::cos(6.2831855f * static_cast<float>(i) / static_cast<float>(kFftSize));
    return a;
  }();
  return w;
}

float hann_window_sum() {
  static const float sum = [] {
    float s = 0;
    for (float v : hann_window()) s += v;
    return s;
  }();
  return sum;
}

}  // namespace nuvra::audio
