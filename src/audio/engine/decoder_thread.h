#pragma once
// The decoder thread of one open output: reads and decodes packets, lets an installed stem source
// replace the sound, converts the rate when the device runs at another one and fills the track's
// sample ring. It also carries out seeks and ends the track at its silence point.
#include <chrono>
#include <memory>
#include <optional>

#include "audio/decode/opened_track.h"
#include "audio/engine/channel.h"
#include "audio/engine/engine_shared.h"
#include "audio/engine/messages.h"
#include "audio/engine/sample_ring.h"
#include "audio/resample/resampler.h"

namespace nuvra::audio {

struct DecoderContext {
  Receiver<DecoderControl> control;
  std::shared_ptr<EngineShared> shared;
  std::unique_ptr<OpenedTrack> track;
  std::optional<Resampler> resampler;
  // The output's ring, which outlives the thread: the output joins the thread before it lets go
  // of the ring, and the next track on the same stream writes into it after this one.
  RingWriter* writer = nullptr;
  std::chrono::milliseconds seek_ack_wait{200};
};

// The thread body; returns when told to stop or when the control channel closes.
void run_decoder(DecoderContext ctx);

// The samples the ring should hold before the device starts taking from it (at a track start and
// after a seek): 0.2 s at `rate` and `channels`.
std::uint64_t prefill_samples(std::uint32_t rate, std::uint16_t channels);

// Samples that may still be pushed now: unlimited unless the installed stem source limits how far
// the decoder may run ahead of the device.
std::uint64_t push_budget(RingWriter& writer, const EngineShared& shared);

}  // namespace nuvra::audio
