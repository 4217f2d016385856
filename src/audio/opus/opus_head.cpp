/*
 * Reads the Opus header out of a stream's extra data and derives from it what the decoder needs.
 * The gain becomes a linear factor, and one table of speaker bits per channel count yields both
 * the channel mask and the plane order, so the two agree.
 */
#include "audio/opus/opus_head.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace nuvra::audio::opus {

namespace {
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Speaker bit of each decoded channel of a family-1 stream (Vorbis order), by channel count.
constexpr uint32_t FL = 0x1, FR = 0x2, FC = 0x4, LFE = 0x8, BL = 0x10, BR = 0x20, BC = 0x100,
                   SL = 0x200, SR = 0x400;
const std::vector<uint32_t>& vorbis_bits(unsigned c) {
  static const std::vector<uint32_t> table[9] = {
      {},
      {FC},
      {FL, FR},
      {FL, FC, FR},
      {FL, FR, BL, BR},
      {FL, FC, FR, BL, BR},
      {FL, FC, FR, BL, BR, LFE},
      {FL, FC, FR, SL, SR, BC, LFE},
      {FL, FC, FR, SL, SR, BL, BR, LFE},
  };
  // A count above 8 gets the empty entry, which gives a mask of 0 and an empty order.
  return table[c <= 8 ? c : 0];
}
}  // namespace

std::optional<OpusHead> parse_opus_head(std::span<const uint8_t> extra) {
  if (extra.size() < 19 || std::memcmp(extra.data(), "OpusHead", 8) != 0) return std::nullopt;
  OpusHead head;
  head.channels = extra[9];
  head.pre_skip = le16(&extra[10]);
  head.output_gain = static_cast<int16_t>(le16(&extra[16]));
  head.family = extra[18];
  if (head.family == 0) return head;
  // A mapping table that is cut short makes the whole header unusable.
  if (extra.size() < 21u + head.channels) return std::nullopt;
  head.streams = extra[19];
  head.coupled = extra[20];
  head.mapping.assign(extra.begin() + 21, extra.begin() + 21 + head.channels);
  return head;
}

float opus_gain_factor(int16_t q78) {
  // 0.00390625 is 1/256, the Q7.8 step: 1536 means 6 dB and gives a factor of about 1.995, and 0
  // gives 1.
  return std::pow(10.0f, (static_cast<float>(q78) * 0.00390625f) / 20.0f);
}

uint32_t vorbis_channel_mask(unsigned c) {
  uint32_t mask = 0;
  for (uint32_t bit : vorbis_bits(c)) mask |= bit;
  return mask;
}

// Sorts channel indices by their speaker bit. Six channels arrive as FL, FC, FR, BL, BR, LFE, so
// the order is 0, 2, 1, 5, 3, 4.
std::vector<size_t> vorbis_plane_order(unsigned c) {
  const auto& bits = vorbis_bits(c);
  std::vector<size_t> order(bits.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return bits[a] < bits[b]; });
  return order;
}

}  // namespace nuvra::audio::opus
