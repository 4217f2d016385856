#pragma once
// The state shared by the command handlers, the engine's threads and the device callbacks. Every
// field is an atomic read and written on its own, without a lock; only the stem slot has one (a
// read-write lock held just long enough to copy the reference). Readers tolerate seeing one
// update half-applied.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>

#include "audio/engine/atomic_f32.h"
#include "audio/engine/opening_slot.h"
#include "audio/engine/stem_source.h"
#include "audio/eq/equalizer.h"

namespace nuvra::audio {

inline constexpr std::size_t kAnalysisSize = 4096;

struct EngineShared {
  // Analysis ring: one mono sample per frame of what is played (or captured). The next sample
  // goes to slot analysis_pos & 4095; the counter only grows.
  std::array<AtomicF32, kAnalysisSize> analysis;
  std::atomic<std::uint64_t> analysis_pos{0};

  std::atomic<std::uint64_t> total_frames{0};     // source frames; 0 = no length (live stream)
  std::atomic<std::uint64_t> played_frames{0};    // output frames since last positioned
  std::atomic<std::uint64_t> base_frame{0};       // source frame of the last positioning
  std::atomic<std::uint64_t> silence_frame{0};    // where trailing silence begins; 0 = none
  std::atomic<std::uint64_t> track_generation{0}; // +1 for every newly loaded track
  std::atomic<std::uint64_t> silent_frames{0};    // run of quiet output frames
  std::atomic<std::uint64_t> underruns{0};
  std::atomic<std::uint64_t> seek_generation{0};
  std::atomic<std::uint64_t> seek_ack{0};

  Equalizer eq;

  std::atomic<std::uint32_t> sample_rate{0};  // output (or capture) rate
  std::atomic<std::uint32_t> source_rate{0};  // the loaded track's rate
  AtomicF32 volume{1.0f};
  AtomicF32 level_gain{0.0f};  // +0.0 means none set, read as 1.0
  AtomicF32 balance{0.5f};
  std::atomic<std::uint16_t> channels{0};

  std::atomic<bool> playing{false};
  std::atomic<bool> listening{false};
  std::atomic<bool> decoder_eof{false};
  std::atomic<bool> finished{false};
  std::atomic<bool> skip_silence{false};
  std::atomic<bool> level_match{false};
  std::atomic<bool> reopen_requested{false};
  std::atomic<bool> native{false};
  // Set by the audio thread while a seek of a playing track refills the ring: the device callback
  // plays silence and leaves the ring alone, so that nothing of the new position goes into the
  // sound server's queue before that queue is dropped.
  std::atomic<bool> refilling{false};

  // The stem slot.
  mutable std::shared_mutex stems_m;
  std::shared_ptr<StemSource> stems;

  // Taken by the track start around its reset of the scan results and its generation increment,
  // and by a scan around its generation test and publication, so that a result only ever lands
  // on the track it was measured for. Never taken by a callback.
  std::mutex scan_m;

  // The track being opened (see OpeningSlot); never touched by a callback.
  OpeningSlot opening;

  // --- helpers -------------------------------------------------------------------------------
  std::shared_ptr<StemSource> stem_source() const;
  void set_stem_source(std::shared_ptr<StemSource> s);
  void clear_analysis();
  // The n most recent ring samples, oldest first (slots 0 … n-1 while fewer were written).
  void recent_samples(std::span<float> out) const;
  // Seconds: base_frame / source_rate + played_frames / sample_rate.
  double position() const;
  // Seconds: total_frames / source_rate, 0 when either is 0.
  double duration() const;
};

}  // namespace nuvra::audio
