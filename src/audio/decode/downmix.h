#pragma once
// The fixed stereo fold of layouts with three or more channels.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace nuvra::audio {

// (left, right) gain of one speaker bit of the framework's channel mask (its bits 0..17 are the WAVE
// speaker bits; wide left/right and the second LFE have gains of their own, other bits take (h, h)).
std::pair<float, float> downmix_gain(unsigned bit);
// One pair per set bit, lowest bit first, scaled by 1 / max(larger side sum, 1).
std::vector<std::pair<float, float>> downmix_matrix(uint64_t mask);
// Appends the fold of every whole frame of matrix.size() samples to `out` (cleared first).
void fold_to_stereo(std::span<const float> samples, const std::vector<std::pair<float, float>>& matrix,
                    std::vector<float>& out);

}  // namespace nuvra::audio
