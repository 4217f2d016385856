#pragma once
// The Opus identification header (RFC 7845, section 5.1) as carried in a stream's extra data.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace nuvra::audio::opus {

struct OpusHead {
  uint8_t channels = 0;
  uint16_t pre_skip = 0;    // 48 kHz frames
  int16_t output_gain = 0;  // Q7.8 dB
  uint8_t family = 0;
  // Family other than 0 and complete: stream count, coupled count, mapping table.
  std::optional<uint8_t> streams;
  uint8_t coupled = 0;
  std::vector<uint8_t> mapping;
};

// Nothing for fewer than 19 bytes, a wrong magic, or a family other than 0 whose mapping table is
// cut short (such a header counts as absent).
std::optional<OpusHead> parse_opus_head(std::span<const uint8_t> extra);

// Linear factor of a Q7.8 dB gain, in f32.
float opus_gain_factor(int16_t q78);

// Speaker mask of the decoded channels of a family-1 stream with c channels (1..8).
uint32_t vorbis_channel_mask(unsigned c);
// Decoded channel that fills each output plane (ascending speaker bit), for family 1.
std::vector<size_t> vorbis_plane_order(unsigned c);

}  // namespace nuvra::audio::opus
