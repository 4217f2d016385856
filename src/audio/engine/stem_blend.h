#pragma once
// The decoder's switch between the track and an installed stem source: each switch cross-fades
// every voice in a straight line toward its new gain over 20 ms of frames, whatever the block
// sizes, and a switch during a fade restarts it from the gains reached so far.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "audio/engine/stem_source.h"

namespace nuvra::audio {

class StemBlend {
 public:
  StemBlend();
  // Applies the slot's source `s` (none: the track itself) to `block` in place.
  void process(const std::shared_ptr<StemSource>& s, std::uint64_t frame, std::size_t channels,
               std::uint32_t rate, std::span<float> block);

  struct Voice {
    std::shared_ptr<StemSource> source;  // none: the track itself
    float gain = 0;
  };
  const std::vector<Voice>& voices() const { return voices_; }
  std::uint64_t fade_left() const { return fade_left_; }

 private:
  std::vector<Voice> voices_;
  std::shared_ptr<StemSource> current_;
  std::uint64_t fade_left_ = 0;
  std::uint64_t fade_length_ = 1;
  std::vector<float> input_;
  std::vector<float> scratch_;
};

}  // namespace nuvra::audio
