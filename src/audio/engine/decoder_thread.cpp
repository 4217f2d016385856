#include "audio/engine/decoder_thread.h"

#include <cstdio>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine/stem_blend.h"
#include "common/saturate.h"

namespace nuvra::audio {
namespace {

enum class Mode { Poll, Timed, Blocking };

constexpr auto kTimedWait = std::chrono::milliseconds(20);
// How long a seek may spend refilling the ring before it answers.
constexpr auto kRefillLimit = std::chrono::milliseconds(100);

class DecoderLoop {
 public:
  explicit DecoderLoop(DecoderContext ctx) : c_(std::move(ctx)) {}

  void run() {
    Mode mode = Mode::Poll;
    for (;;) {
      std::optional<DecoderControl> msg;
      RecvStatus st = receive(mode, msg);
      if (st == RecvStatus::Closed) return;
      if (st == RecvStatus::Message) {
        if (std::holds_alternative<control::Stop>(*msg)) return;
        if (auto* seek = std::get_if<control::Seek>(&*msg)) {
          do_seek(*seek);
          mode = Mode::Poll;
          continue;
        }
      }
      EngineShared& sh = *c_.shared;
      if (pushed_ < pending_.size()) {
        push_pending();
        if (pushed_ < pending_.size()) {
          mode = sh.playing.load() ? Mode::Timed : Mode::Blocking;
          continue;
        }
      }
      clear_pending();
      if (ending_) {
        ending_ = false;
        sh.decoder_eof.store(true);
      }
      if (sh.decoder_eof.load()) {
        mode = Mode::Blocking;
        continue;
      }
      mode = Mode::Poll;
      decode_one();
    }
  }

 private:
  RecvStatus receive(Mode mode, std::optional<DecoderControl>& msg) {
    switch (mode) {
      case Mode::Poll: return c_.control.try_recv(msg);
      case Mode::Timed: return c_.control.recv_for(msg, kTimedWait);
      case Mode::Blocking: return c_.control.recv(msg);
    }
    return RecvStatus::Closed;
  }

  void decode_one() {
    EngineShared& sh = *c_.shared;
    OpenedTrack& t = *c_.track;
    if (t.read_packet() != OpenedTrack::Read::Packet) {
      finish_track();
      return;
    }
    const std::uint64_t at = t.packet_position();
    const std::uint64_t silence = sh.silence_frame.load();
    if (silence != 0 && sh.skip_silence.load() && at >= silence) {
      sh.decoder_eof.store(true);
      return;
    }
    switch (t.decode_packet()) {
      case DecodeStatus::Ok: break;
      case DecodeStatus::Damaged: return;  // skip the packet, keep decoding
      case DecodeStatus::Failed: sh.decoder_eof.store(true); return;
    }
    auto decoded = t.block();
    block_.assign(decoded.begin(), decoded.end());
    const auto& info = t.info();
    const std::size_t ch = info.channels ? info.channels : 1;
    blend_.process(sh.stem_source(), at, ch, info.sample_rate, block_);
    if (c_.resampler) {
      auto r = c_.resampler->process(block_, pending_);
      if (!r) {
        std::fprintf(stderr, "%s\n", r.error().c_str());
        sh.decoder_eof.store(true);
        return;
      }
    } else {
      pending_.insert(pending_.end(), block_.begin(), block_.end());
    }
    push_pending();
    if (pushed_ >= pending_.size()) clear_pending();
  }

  // The end of the track's packets: what the converter still holds goes out, then the ring drains.
  // The end is told only once the last sample is in the ring: a device that empties the ring
  // before then would otherwise take the track for ended with its last moments still unsent.
  void finish_track() {
    if (c_.resampler) {
      auto r = c_.resampler->flush(pending_);
      if (!r) std::fprintf(stderr, "%s\n", r.error().c_str());
      push_pending();
    }
    if (pushed_ < pending_.size())
      ending_ = true;
    else
      c_.shared->decoder_eof.store(true);
  }

  void push_pending() {
    std::uint64_t budget = push_budget(*c_.writer, *c_.shared);
    while (pushed_ < pending_.size() && budget > 0) {
      if (!c_.writer->push(pending_[pushed_])) break;
      ++pushed_;
      --budget;
    }
  }

  void clear_pending() {
    pending_.clear();
    pushed_ = 0;
  }

  void do_seek(control::Seek& seek) {
    EngineShared& sh = *c_.shared;
    const auto& info = c_.track->info();
    auto report = [&](const std::string& error) {
      const double seconds = info.sample_rate ? static_cast<double>(seek.frame) / info.sample_rate : 0.0;
      std::fprintf(stderr, "przewijanie nieudane (%.2f s): %s\n", seconds, error.c_str());
    };
    if (!c_.track->seekable()) {
      // Nothing was moved: what is queued is still the continuation and the position stays true.
      report(c_.track->seek(seek.frame).error());
      seek.ack.set_value();
      return;
    }
    clear_pending();
    ending_ = false;
    if (c_.resampler) c_.resampler->reset();
    if (auto r = c_.track->seek(seek.frame); !r) report(r.error());
    const std::uint64_t g = sh.seek_generation.fetch_add(1) + 1;
    seek.asked.set_value();
    // The device callback drops the old samples and confirms; only then do the counters restart,
    // so that nothing from before the seek is counted after it.
    const auto deadline = std::chrono::steady_clock::now() + c_.seek_ack_wait;
    while (sh.seek_ack.load(std::memory_order_acquire) < g && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sh.base_frame.store(seek.frame);
    sh.played_frames.store(0);
    sh.decoder_eof.store(false);
    sh.finished.store(false);
    // The answer lets a playing track drop the server's queue, whose refill is asked of the ring
    // at once: it must find the new position there, not silence.
    refill(std::chrono::steady_clock::now() + kRefillLimit);
    seek.ack.set_value();
  }

  // Decodes ahead until the ring holds a prefill, the track ends, pushing stops or `until` passes.
  void refill(std::chrono::steady_clock::time_point until) {
    EngineShared& sh = *c_.shared;
    const std::uint64_t want = prefill_samples(sh.sample_rate.load(), sh.channels.load());
    while (!sh.decoder_eof.load() && c_.writer->buffered() < want && std::chrono::steady_clock::now() < until) {
      if (pushed_ < pending_.size()) {
        push_pending();
        if (pushed_ < pending_.size()) return;  // the ring is full or the stem source holds it back
      }
      clear_pending();
      if (ending_) {
        ending_ = false;
        sh.decoder_eof.store(true);
        return;
      }
      decode_one();
    }
  }

  DecoderContext c_;
  StemBlend blend_;
  std::vector<float> block_;
  std::vector<float> pending_;
  std::size_t pushed_ = 0;
  // The packets have run out but part of the last block still waits for room in the ring.
  bool ending_ = false;
};

}  // namespace

std::uint64_t push_budget(RingWriter& writer, const EngineShared& shared) {
  constexpr auto unlimited = std::numeric_limits<std::uint64_t>::max();
  auto source = shared.stem_source();
  if (!source) return unlimited;
  auto lead = source->max_lead();
  if (!lead) return unlimited;
  const double per_second = static_cast<double>(shared.sample_rate.load()) * shared.channels.load();
  const std::uint64_t limit = saturate_cast<std::uint64_t>(lead->count() * per_second);
  const std::uint64_t held = writer.buffered();
  return held >= limit ? 0 : limit - held;
}

std::uint64_t prefill_samples(std::uint32_t rate, std::uint16_t channels) {
  return static_cast<std::uint64_t>(rate) * channels / 5;
}

void run_decoder(DecoderContext ctx) {
  DecoderLoop d(std::move(ctx));
  d.run();
}

}  // namespace nuvra::audio
