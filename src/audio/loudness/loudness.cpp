/*
 * Measures a track in one decoding pass and turns the result into a playback gain. Each packet's
 * samples go through one filter per channel, and their squares are summed into 100 ms steps, four
 * of which make a block power. Peak and last loud frame are tracked on the unfiltered samples.
 * Gating needs the powers of the whole track, so it waits for finish.
 */
#include "audio/loudness/loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/decode/opened_track.h"

namespace nuvra::audio {

namespace {
constexpr size_t BLOCK_SUB_BLOCKS = 4;  // 400 ms blocks of 100 ms steps
double lufs(double power) { return 10.0 * std::log10(power) - 0.691; }
}  // namespace

LoudnessMeter::LoudnessMeter(uint32_t sample_rate, uint16_t channels, float threshold)
    : rate_(sample_rate), channels_(std::max<size_t>(channels, 1)), threshold_(threshold) {
  const uint32_t rk = std::max<uint32_t>(sample_rate, 1);
  // 44100 Hz gives 4410 frames; the floor of 1 keeps very low rates from producing empty steps.
  sub_block_frames_ = std::max<size_t>(static_cast<size_t>(rk) * 100 / 1000, 1);
  filters_.assign(channels_, KWeighting::create(rk));
  sums_.assign(channels_, 0.0);
}

void LoudnessMeter::add(std::span<const float> samples, uint64_t position) {
  const size_t c = channels_;
  const size_t frames = (samples.size() + c - 1) / c;  // a short tail counts as one frame
  for (size_t i = 0; i < frames; ++i) {
    const size_t begin = i * c;
    const size_t end = std::min(begin + c, samples.size());
    bool loud = false;
    for (size_t s = begin; s < end; ++s) {
      const float m = std::fabs(samples[s]);
      if (m >= threshold_) loud = true;
      if (m > peak_) peak_ = m;  // NaN compares false and is skipped
    }
    if (loud) {
      last_loud_ = position + i;
      loud_seen_ = true;
    }
    for (size_t k = 0; k < end - begin; ++k) {
      const double y = filters_[k].process(static_cast<double>(samples[begin + k]));
      sums_[k] += y * y;
    }
    if (++frames_in_sub_block_ == sub_block_frames_) {
      frames_in_sub_block_ = 0;
      sub_blocks_.push_back(sums_);
      std::fill(sums_.begin(), sums_.end(), 0.0);
      if (sub_blocks_.size() > BLOCK_SUB_BLOCKS) sub_blocks_.erase(sub_blocks_.begin());
      // The first power appears after four full steps, then one per step, so anything shorter than
      // 400 ms yields no loudness.
      if (sub_blocks_.size() == BLOCK_SUB_BLOCKS) {
        double z = 0;
        for (const auto& sb : sub_blocks_)
          for (double v : sb) z += v;
        block_powers_.push_back(z / static_cast<double>(BLOCK_SUB_BLOCKS * sub_block_frames_));
      }
    }
  }
}

std::optional<float> gated_loudness(std::span<const double> powers) {
  double sum = 0;
  size_t kept = 0;
  for (double z : powers)
    if (z > 0 && lufs(z) > -70.0) {
      sum += z;
      ++kept;
    }
  if (kept == 0) return std::nullopt;
  // The gate comes from the mean power, not the mean of the LUFS values. Blocks at -20 and -40
  // average to about -23, so the gate is near -33, the quiet block drops out and the result is
  // -20.
  const double gate = lufs(sum / kept) - 10.0;
  double sum2 = 0;
  size_t kept2 = 0;
  for (double z : powers)
    if (z > 0 && lufs(z) > -70.0 && lufs(z) > gate) {
      sum2 += z;
      ++kept2;
    }
  if (kept2 == 0) return std::nullopt;
  return static_cast<float>(lufs(sum2 / kept2));
}

Measurement LoudnessMeter::finish(uint64_t total_frames) const {
  Measurement m;
  m.peak = peak_;
  m.loudness = gated_loudness(block_powers_);
  if (loud_seen_) {
    // Three quarters of a second are kept after the last loud frame, 33075 frames at 44100 Hz; the
    // addition saturates instead of wrapping.
    const uint64_t tail = static_cast<uint64_t>(rate_) * 3 / 4;
    uint64_t s = last_loud_ > std::numeric_limits<uint64_t>::max() - tail ? std::numeric_limits<uint64_t>::max()
                                                                          : last_loud_ + tail;
    if (total_frames != 0 && total_frames < s) s = total_frames;
    m.outcome = MeasureOutcome::Silence;
    m.silence_frame = s;
  }
  return m;
}

Measurement measure_track(std::string_view path, float threshold, const std::function<bool()>& cancelled) {
  auto opened = open_track(path);
  if (!opened) return Measurement{};
  OpenedTrack& track = **opened;
  const TrackInfo& info = track.info();
  LoudnessMeter meter(info.sample_rate, info.channels, threshold);
  for (;;) {
    if (cancelled && cancelled()) return Measurement{MeasureOutcome::Cancelled, 0, std::nullopt, 0.0f};
    if (track.read_packet() != OpenedTrack::Read::Packet) break;
    const uint64_t at = track.packet_position();
    const DecodeStatus status = track.decode_packet();
    // A damaged packet is skipped and later ones keep their own positions; a failed decode ends
    // the loop, and what was measured so far still counts.
    if (status == DecodeStatus::Damaged) continue;
    if (status == DecodeStatus::Failed) break;
    meter.add(track.block(), at);
  }
  return meter.finish(info.total_frames);
}

float level_gain_for(float loudness, float peak) {
  if (!(peak > 0.0f) || std::isnan(loudness)) return 1.0f;  // NaN would silence the output
  const float to_target = std::pow(10.0f, (-18.0f - loudness) / 20.0f);
  // Loudness -24 asks for about 1.995, but a peak of 0.5 allows only 1.98, so 1.98 wins.
  const float gain = std::min(to_target, 0.99f / peak);
  return std::clamp(gain, 0.01f, 100.0f);
}

}  // namespace nuvra::audio
