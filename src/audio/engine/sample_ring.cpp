/*
 * Creates a ring's two ends over one shared block, which lives until the last end is gone.
 */
#include "audio/engine/sample_ring.h"

namespace nuvra::audio {

std::pair<RingWriter, RingReader> make_sample_ring(std::uint64_t capacity) {
  auto block = std::make_shared<ring_detail::Block>(capacity);
  RingWriter w;
  RingReader r;
  w.b_ = block;
  r.b_ = std::move(block);
  return {std::move(w), std::move(r)};
}

}  // namespace nuvra::audio
