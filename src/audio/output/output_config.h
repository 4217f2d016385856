#pragma once
// Choosing how to open the default device for a track: the rate wanted (the track's, or the one
// NUVRA_OUTPUT_RATE forces), the channel count (a mono track may be spread over two channels) and
// the first sample format the device takes among F32, I32, I16.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "audio/output/driver.h"

namespace nuvra::audio::output {

struct OutputConfig {
  std::optional<std::uint32_t> buffer_frames;  // none: the device default
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  bool mono_upmix = false;  // a one-channel track on a two-channel stream
  SampleFormat format = SampleFormat::F32;
  bool operator==(const OutputConfig&) const = default;
};

enum class ConfigPass { Exact, Nearest };

std::optional<OutputConfig> choose_output_config(const std::vector<ConfigRange>& ranges,
                                                 std::uint32_t wanted, std::uint16_t track_channels,
                                                 ConfigPass pass);

// Reads a forced output rate: decimal digits with one optional leading "+", within u32. Anything
// else (empty, a sign, letters, too large) gives none.
std::optional<std::uint32_t> parse_output_rate(std::string_view text);

// NUVRA_OUTPUT_RATE as read now; none when absent or unreadable.
std::optional<std::uint32_t> forced_output_rate();

}  // namespace nuvra::audio::output
