/*
 * Picks the stream settings for a track from the ranges a device lists, and reads the rate that
 * the environment can force. The search goes by channel candidate, then format, then device order.
 * Exact takes the first range that holds the wanted rate, while Nearest looks through them all for
 * the closest.
 */
#include "audio/output/output_config.h"

#include <algorithm>
#include <cstdlib>

namespace nuvra::audio::output {
namespace {

constexpr SampleFormat kFormats[] = {SampleFormat::F32, SampleFormat::I32, SampleFormat::I16};

struct Candidate {
  std::uint16_t channels;
  bool upmix;
};

// The order is the preference: in an exact pass a mono track takes one channel even as I16 before
// two channels as F32.
std::vector<Candidate> candidates(std::uint16_t track_channels) {
  if (track_channels == 1) return {{1, false}, {2, true}};
  return {{track_channels, false}};
}

OutputConfig make(const ConfigRange& r, std::uint32_t rate, const Candidate& c) {
  OutputConfig out;
  out.sample_rate = rate;
  out.channels = c.channels;
  out.mono_upmix = c.upmix;
  out.format = r.format;
  if (r.buffer) {
    // 50 ms of frames where the device lets the size be chosen. A range stated upside down is
    // read with its ends swapped rather than handed to std::clamp, which would be undefined.
    std::uint32_t lo = std::min(r.buffer->min, r.buffer->max);
    std::uint32_t hi = std::max(r.buffer->min, r.buffer->max);
    // At 48000 Hz this asks for 2400 frames; a device limited to 64..1024 gets 1024.
    out.buffer_frames = std::clamp(rate / 20, lo, hi);
  }
  return out;
}

}  // namespace

std::optional<OutputConfig> choose_output_config(const std::vector<ConfigRange>& ranges,
                                                 std::uint32_t wanted, std::uint16_t track_channels,
                                                 ConfigPass pass) {
  const auto cands = candidates(track_channels);
  if (pass == ConfigPass::Exact) {
    for (const auto& c : cands)
      for (auto f : kFormats)
        for (const auto& r : ranges)
          if (r.channels == c.channels && r.format == f && r.min_rate <= wanted && wanted <= r.max_rate)
            return make(r, wanted, c);
    return std::nullopt;
  }
  std::optional<OutputConfig> best;
  std::uint64_t best_distance = 0;
  for (const auto& c : cands)
    for (auto f : kFormats)
      for (const auto& r : ranges) {
        if (r.channels != c.channels || r.format != f) continue;
        if (r.min_rate > r.max_rate) continue;  // not a range at all
        std::uint32_t rate = std::clamp(wanted, r.min_rate, r.max_rate);
        std::uint64_t d = rate > wanted ? rate - wanted : wanted - rate;
        // Strictly less, so on a tie the earlier candidate, format or range stays. For a wanted
        // 44100, fixed rates of 48000 and 96000 lie 3900 and 51900 away, and 48000 wins.
        if (!best || d < best_distance) {
          best = make(r, rate, c);
          best_distance = d;
        }
      }
  return best;
}

std::optional<std::uint32_t> parse_output_rate(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(ch - '0');
    // Checked after each digit, so v stays within 32 bits before the next multiplication and the
    // 64-bit sum cannot overflow, however long the text.
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

std::optional<std::uint32_t> forced_output_rate() {
  const char* v = std::getenv("NUVRA_OUTPUT_RATE");
  if (!v) return std::nullopt;
  return parse_output_rate(v);
}

}  // namespace nuvra::audio::output
