#pragma once
// The two-stage K-weighting filter of ITU-R BS.1770 (high shelf, then high-pass) for any sample
// rate, one channel, transposed direct form II.
namespace nuvra::audio {

struct KWeighting {
  // Stage 1: b0, b1, b2, a1, a2 normalised by a0; z1, z2 its state.
  double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
  // Stage 2: numerator 1, −2, 1.
  double c0 = 1, c1 = -2, c2 = 1, d1 = 0, d2 = 0, w1 = 0, w2 = 0;

  static KWeighting create(double sample_rate);
  double process(double x);
};

}  // namespace nuvra::audio
