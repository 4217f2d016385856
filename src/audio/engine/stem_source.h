#pragma once
// A source that the decoder thread plays in place of the decoded track (the stem mixer). It is
// installed with Engine::set_stems and called on the decoder thread without any engine lock held.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace nuvra::audio {

class StemSource {
 public:
  virtual ~StemSource() = default;
  // `block` holds the decoded track's interleaved samples for source frame `frame`. When the
  // source's mix is active it overwrites the whole block (silence past its end); when the mix is
  // off, or `channels` is 0, it leaves the block untouched.
  virtual void read(std::uint64_t frame, std::size_t channels, std::span<float> block) = 0;
  // The most audio the decoder may keep queued ahead of the device while this source is
  // installed; none for no limit.
  virtual std::optional<std::chrono::duration<double>> max_lead() const = 0;
};

}  // namespace nuvra::audio
