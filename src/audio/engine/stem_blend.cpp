/*
 * Mixes the outgoing and incoming sources during a switch, giving each voice its own copy of the
 * track's block to overwrite; outside a fade the current source works on the block directly.
 */
#include "audio/engine/stem_blend.h"

#include <algorithm>

namespace nuvra::audio {

StemBlend::StemBlend() { voices_.push_back(Voice{nullptr, 1.0f}); }

void StemBlend::process(const std::shared_ptr<StemSource>& s, std::uint64_t frame,
                        std::size_t channels, std::uint32_t rate, std::span<float> block) {
  const std::size_t c = std::max<std::size_t>(channels, 1);
  if (s != current_) {
    current_ = s;
    // 960 frames at 48000 Hz; the minimum of 1 keeps the divisor `L` above zero.
    fade_length_ = fade_left_ = std::max<std::uint64_t>(rate / 50, 1);
    bool held = std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.source == s; });
    if (!held) voices_.push_back(Voice{s, 0.0f});
  }
  if (fade_left_ == 0) {
    if (s) s->read(frame, c, block);
    return;
  }
  input_.assign(block.begin(), block.end());
  std::fill(block.begin(), block.end(), 0.0f);
  const float L = static_cast<float>(fade_left_);
  const std::uint64_t t = std::min<std::uint64_t>(fade_left_, block.size() / c);
  for (auto& v : voices_) {
    scratch_.assign(input_.begin(), input_.end());
    if (v.source) v.source->read(frame, c, scratch_);
    const float target = v.source == current_ ? 1.0f : 0.0f;
    const float n = v.gain;
    const std::size_t count = std::min(scratch_.size(), block.size());
    for (std::size_t i = 0; i < count; ++i) {
      const float k = static_cast<float>(i / c);
      block[i] += scratch_[i] * (n + (target - n) * std::min((k + 1.0f) / L, 1.0f));
    }
    // Stores the gain reached so the next block continues the same line: with 960 frames left, a
    // 480-frame block takes a voice from 0 to 0.5, and the remaining 480 take it to 1.
    v.gain = n + (target - n) * static_cast<float>(t) / L;
  }
  fade_left_ -= t;
  std::erase_if(voices_, [](const Voice& v) { return !(v.gain > 0.0f); });
}

}  // namespace nuvra::audio
