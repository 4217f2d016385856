/*
 * Builds the coefficients of two cascaded second-order filters for a given rate and runs samples
 * through them one at a time, keeping state between calls, so each channel needs its own instance.
 */
#include "audio/loudness/k_weighting.h"

#include <cmath>

namespace nuvra::audio {

KWeighting KWeighting::create(double fs) {
  KWeighting k;
  {
    // The tangent pre-warps the corner frequency for the bilinear transform; at 48000 Hz, K is
    // about 0.1105.
    const double K = std::tan(5284.078578647628 / fs);
    const double Q = 0.7071752369554196;
    const double Vh = 1.5848647011308556;
    const double Vb = 1.2587209302325617;
    const double a0 = 1 + K / Q + K * K;
    k.b0 = (Vh + Vb * K / Q + K * K) / a0;
    k.b1 = 2 * (K * K - Vh) / a0;
    k.b2 = (Vh - Vb * K / Q + K * K) / a0;
    k.a1 = 2 * (K * K - 1) / a0;
    k.a2 = (1 - K / Q + K * K) / a0;
  }
  {
    const double K = std::tan(119.8061151453059 / fs);
    const double Q = 0.5003270373238773;
    const double a0 = 1 + K / Q + K * K;
    k.d1 = 2 * (K * K - 1) / a0;
    k.d2 = (1 - K / Q + K * K) / a0;
  }
  return k;
}

double KWeighting::process(double x) {
  const double y1 = b0 * x + z1;
  // Needs the old z2, so z2 is updated afterwards.
  z1 = b1 * x - a1 * y1 + z2;
  z2 = b2 * x - a2 * y1;
  const double y = c0 * y1 + w1;
  w1 = c1 * y1 - d1 * y + w2;
  w2 = c2 * y1 - d2 * y;
  return y;
}

}  // namespace nuvra::audio
