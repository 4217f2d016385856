/*
 * Pins how an output stream configuration is picked from the ranges a device offers, and how a
 * forced sample rate is parsed from text. The choice runs in two passes, an exact rate first and
 * the nearest one as fallback, weighing channels, distance and sample format. The result also
 * carries the buffer size and whether a mono track must be spread over two channels.
 */
#include <gtest/gtest.h>

#include "audio/output/output_config.h"

using namespace nuvra::audio::output;

namespace {
ConfigRange range(std::uint16_t ch, std::uint32_t lo, std::uint32_t hi, SampleFormat f,
                  std::optional<ConfigRange::Frames> buf = std::nullopt) {
  return ConfigRange{ch, lo, hi, f, buf};
}
std::optional<OutputConfig> choose(const std::vector<ConfigRange>& r, std::uint32_t wanted, std::uint16_t ch) {
  // Nearest runs only when Exact finds nothing, so an exact rate in a lesser format beats a
  // closer-to-ideal format at another rate.
  auto c = choose_output_config(r, wanted, ch, ConfigPass::Exact);
  return c ? c : choose_output_config(r, wanted, ch, ConfigPass::Nearest);
}
}  // namespace

TEST(OutputConfig, ExactThenNearestPass) {
  const std::vector<ConfigRange> dev = {range(2, 8000, 44100, SampleFormat::F32),
                                        range(2, 48000, 48000, SampleFormat::I16)};
  auto a = choose(dev, 48000, 2);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->format, SampleFormat::I16);
  EXPECT_EQ(a->sample_rate, 48000u);
  auto b = choose(dev, 96000, 2);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->format, SampleFormat::I16) << "distance 48,000 beats 51,900";
  EXPECT_EQ(b->sample_rate, 48000u);
  auto c = choose(dev, 44100, 2);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->format, SampleFormat::F32);
}

TEST(OutputConfig, TiesGoToTheFirstCandidateFormatAndRange) {
  // All three ranges are 3,900 Hz from the wanted rate, so only candidate order decides. For mono,
  // channel count outranks format: one-channel I16 wins over stereo I32.
  const std::vector<ConfigRange> dev = {range(2, 44100, 44100, SampleFormat::I16),
                                        range(2, 44100, 44100, SampleFormat::I32),
                                        range(1, 44100, 44100, SampleFormat::I16)};
  auto stereo = choose(dev, 48000, 2);
  ASSERT_TRUE(stereo);
  EXPECT_EQ(stereo->format, SampleFormat::I32) << "I32 before I16 at equal distance";
  auto mono = choose(dev, 48000, 1);
  ASSERT_TRUE(mono);
  EXPECT_EQ(mono->channels, 1) << "the one-channel candidate comes first";
  EXPECT_FALSE(mono->mono_upmix);
}

TEST(OutputConfig, MonoTrackUpmixesWhenOnlyStereoIsOffered) {
  auto c = choose({range(2, 48000, 48000, SampleFormat::F32)}, 48000, 1);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->channels, 2);
  EXPECT_TRUE(c->mono_upmix);
}

TEST(OutputConfig, OtherChannelCountsAreNeverChosen) {
  // The range does contain 48000, so the six channels alone rule it out.
  EXPECT_FALSE(choose({range(6, 8000, 192000, SampleFormat::F32)}, 48000, 2));
  EXPECT_FALSE(choose({}, 48000, 2));
}

TEST(OutputConfig, BufferIsFiftyMillisecondsWithinTheDeviceRange) {
  struct Case {
    std::optional<ConfigRange::Frames> buf;
    std::optional<std::uint32_t> expected;
  } cases[] = {{ConfigRange::Frames{64, 256}, 256u},
               {ConfigRange::Frames{1024, 8192}, 2400u},
               {ConfigRange::Frames{4096, 8192}, 4096u},
               {ConfigRange::Frames{8192, 1024}, 2400u},  // stated upside down
               {std::nullopt, std::nullopt}};
  for (const auto& c : cases) {
    auto cfg = choose({range(2, 48000, 48000, SampleFormat::F32, c.buf)}, 48000, 2);
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->buffer_frames, c.expected);
  }
}

TEST(OutputConfig, ForcedRateParsing) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> rate;
  } cases[] = {{"48000", 48000u}, {"+48000", 48000u}, {"4294967295", 4294967295u},
               {"4294967296", std::nullopt}, {"48k", std::nullopt}, {"-1", std::nullopt},
               {"", std::nullopt}, {"+", std::nullopt}, {"++1", std::nullopt}, {" 1", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parse_output_rate(c.text), c.rate) << "'" << c.text << "'";
}
