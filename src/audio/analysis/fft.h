#pragma once
// The 2,048-point forward real transform of the spectrum and the mood analysis, with the periodic
// Hann window both use. FFTW's planner is not thread-safe, so every plan is made and destroyed
// under one process-wide mutex; running a plan needs no lock.
#include <array>
#include <complex>
#include <cstddef>

namespace nuvra::audio {

inline constexpr std::size_t kFftSize = 2048;
inline constexpr std::size_t kFftBins = kFftSize / 2 + 1;

class RealFft {
 public:
  RealFft();
  ~RealFft();
  RealFft(const RealFft&) = delete;
  RealFft& operator=(const RealFft&) = delete;

  // The transform's input, kFftSize values.
  float* input() { return in_; }
  // Runs the transform; false when no plan could be made.
  bool run();
  // Bin b (0 … 1024) of the last run.
  std::complex<float> bin(std::size_t b) const;
  float magnitude(std::size_t b) const;

 private:
  float* in_ = nullptr;
  void* out_ = nullptr;   // fftwf_complex[kFftBins]
  void* plan_ = nullptr;  // fftwf_plan
};

// w[i] = 0.5 − 0.5 cos(2π i / 2048), and the sum of the window values in index order.
const std::array<float, kFftSize>& hann_window();
float hann_window_sum();

}  // namespace nuvra::audio
