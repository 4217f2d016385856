/*
 * Folds interleaved multichannel audio to stereo in two steps: a speaker mask becomes a table of
 * (left, right) gains, and the table is then applied to every whole frame. Table entry k belongs
 * to sample k of a frame, so the mask must describe the very layout of the samples.
 */
#include "audio/decode/downmix.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace nuvra::audio {

namespace {
// About 1/√2: a speaker sent to both sides at this gain keeps its power, since H² + H² ≈ 1.
constexpr float H = 0.70710677f;
}

std::pair<float, float> downmix_gain(unsigned bit) {
  switch (bit) {
    case AV_CHAN_FRONT_LEFT: return {1, 0};
    case AV_CHAN_FRONT_RIGHT: return {0, 1};
    case AV_CHAN_FRONT_CENTER: return {H, H};
    case AV_CHAN_LOW_FREQUENCY: return {0, 0};
    case AV_CHAN_BACK_LEFT: return {H, 0};
    case AV_CHAN_BACK_RIGHT: return {0, H};
    case AV_CHAN_FRONT_LEFT_OF_CENTER: return {1, 0};
    case AV_CHAN_FRONT_RIGHT_OF_CENTER: return {0, 1};
    case AV_CHAN_BACK_CENTER: return {H, H};
    case AV_CHAN_SIDE_LEFT: return {H, 0};
    case AV_CHAN_SIDE_RIGHT: return {0, H};
    case AV_CHAN_TOP_CENTER: return {H, H};
    case AV_CHAN_TOP_FRONT_LEFT: return {H, 0};
    case AV_CHAN_TOP_FRONT_CENTER: return {H, H};
    case AV_CHAN_TOP_FRONT_RIGHT: return {0, H};
    case AV_CHAN_TOP_BACK_LEFT: return {H, 0};
    case AV_CHAN_TOP_BACK_CENTER: return {H, H};
    case AV_CHAN_TOP_BACK_RIGHT: return {0, H};
    case AV_CHAN_WIDE_LEFT: return {1, 0};
    case AV_CHAN_WIDE_RIGHT: return {0, 1};
    case AV_CHAN_LOW_FREQUENCY_2: return {0, 0};
    default: return {H, H};
  }
}

std::vector<std::pair<float, float>> downmix_matrix(uint64_t mask) {
  std::vector<std::pair<float, float>> m;
  for (unsigned bit = 0; bit < 64; ++bit)
    if (mask & (uint64_t{1} << bit)) m.push_back(downmix_gain(bit));
  float left = 0, right = 0;
  for (auto [l, r] : m) {
    left += l;
    right += r;
  }
  // Shrink only when one side would sum above 1.
  const float scale = 1.0f / std::max(std::max(left, right), 1.0f);
  // For 5.1 each side sums to 1 + H + H ≈ 2.414, so the scale is about 0.414: the fronts end at
  // 0.414, centre and rears at 0.293. Sharing one scale keeps the left-right balance.
  for (auto& [l, r] : m) {
    l *= scale;
    r *= scale;
  }
  return m;
}

void fold_to_stereo(std::span<const float> samples, const std::vector<std::pair<float, float>>& matrix,
                    std::vector<float>& out) {
  out.clear();
  const size_t c = matrix.size();
  // An empty mask gives an empty matrix, and the division below would be by zero.
  if (c == 0) return;
  const size_t frames = samples.size() / c;
  out.resize(frames * 2);
  for (size_t f = 0; f < frames; ++f) {
    const float* s = &samples[f * c];
    float l = 0, r = 0;
    for (size_t k = 0; k < c; ++k) {
      l += s[k] * matrix[k].first;
      r += s[k] * matrix[k].second;
    }
    out[2 * f] = l;
    out[2 * f + 1] = r;
  }
}

}  // namespace nuvra::audio
