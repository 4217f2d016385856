#pragma once
// The real-time end of playback: one device period takes samples from the track's ring, runs them
// through the stream's equaliser copy, the level glide, the volume and the balance, converts them
// to the stream's format, feeds the analysis ring and keeps the play counters and end-of-track
// flags. Nothing here blocks, locks or allocates.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "audio/engine/engine_shared.h"
#include "audio/engine/sample_ring.h"
#include "audio/eq/eq_filter.h"
#include "audio/output/driver.h"

namespace nuvra::audio {

struct CallbackState {
  CallbackState(RingReader r, std::shared_ptr<EngineShared> s, std::size_t stream_channels, bool upmix)
      : filter(stream_channels ? stream_channels : 1), reader(std::move(r)), shared(std::move(s)),
        channels(stream_channels ? stream_channels : 1), mono_upmix(upmix) {}

  // One filter state per stream channel; a mono track upmixed uses the first.
  EqFilter filter;
  RingReader reader;
  std::shared_ptr<EngineShared> shared;
  std::size_t channels;
  float level = 1.0f;  // the smoothed level gain; every stream starts its glide from 1
  // The ring holds one sample per frame, spread to both sides. Set by the audio thread when the
  // next track goes on the same stream, only while nothing plays and the ring is empty.
  std::atomic<bool> mono_upmix;
};

// One device period of at most `len` samples of the stream's format; answers how many it filled.
// Less than `len` only when there is nothing more to play: the track has ended, or nothing plays
// while the stream runs. Then nothing is padded behind the last sample, so that the next track on
// the same stream follows it directly.
std::size_t render_f32(float* buffer, std::size_t len, CallbackState& st);
std::size_t render_i32(std::int32_t* buffer, std::size_t len, CallbackState& st);
std::size_t render_i16(std::int16_t* buffer, std::size_t len, CallbackState& st);

// The error callback of every output stream.
void on_stream_error(EngineShared& shared, const output::StreamError& error);

// True when volume, balance, level gain and equaliser leave the samples untouched.
bool is_neutral(const EngineShared& shared);

// The callbacks object handed to a stream of format `format`.
std::unique_ptr<output::OutputCallbacks> make_output_callbacks(std::unique_ptr<CallbackState> st,
                                                               output::SampleFormat format);

// Sample conversions of the integer streams (saturating; NaN gives 0).
std::int32_t to_i32_sample(float v);
std::int16_t to_i16_sample(float v);

}  // namespace nuvra::audio
