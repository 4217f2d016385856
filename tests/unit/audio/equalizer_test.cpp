/*
 * Checks the ten-band equalizer from settings to sound. Settings go into an Equalizer through set,
 * set_rate and set_on; the tests then read back its cleaned values, evaluate its biquad
 * coefficients as a frequency response, or hand it to an EqFilter and push samples through.
 * EqFilter::prepare has to succeed before process is called, and it reports whether there is
 * anything to filter. The last test pins the JSON text of the state, including key order and
 * number formatting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "audio/eq/eq_filter.h"
#include "audio/eq/equalizer.h"
#include "common/json_writer.h"

using namespace nuvra::audio;

namespace {
// |H| of one section at frequency f, in dB.
double response_db(const Biquad& b, double f, double rate) {
  // z stands for one sample of delay, e^(-jw), so the b and a terms multiply its powers directly.
  // The leading denominator term is 1 because the sections are stored already divided by a0.
  const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * f / rate);
  const auto num = double(b.b0) + double(b.b1) * z + double(b.b2) * z * z;
  const auto den = 1.0 + double(b.a1) * z + double(b.a2) * z * z;
  return 20.0 * std::log10(std::abs(num / den));
}
std::array<Biquad, kBands> sections(const Equalizer& eq) {
  std::array<Biquad, kBands> out;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // non-void function.
  EXPECT_TRUE(eq.try_copy_coefficients(out));
  return out;
}
}  // namespace

TEST(Equalizer, DefaultQualitiesFollowTheBandEdges) {
  // Each value is centre / (upper edge - lower edge), with edges at the geometric means of
  // neighbouring centres. For 1000 Hz: 1000 / (1732.05 - 774.60) = 1.0444. At 14000 Hz the same
  // sum gives about 6.98, so the expected 4 is a ceiling.
  const float expected[10] = {0.9181369f, 1.3222394f, 1.5368419f, 1.7476431f, 1.0444365f,
                              1.1949383f, 1.4142135f, 2.6808453f, 4.0f, 4.0f};
  auto q = Equalizer::default_qualities();
  Equalizer eq;
  for (int k = 0; k < 10; ++k) {
    EXPECT_FLOAT_EQ(q[k], expected[k]) << k;
    EXPECT_FLOAT_EQ(eq.quality(k), expected[k]) << k;
  }
  EXPECT_EQ(eq.generation(), 2u);
  EXPECT_EQ(eq.sample_rate(), 44100u);
}

TEST(Equalizer, EachBandReachesItsGainAtItsCentre) {
  Equalizer eq;
  eq.set_rate(48000);
  const std::vector<float> gains = {12, -12, 6, -6, 3, -3, 9, -9, 1, -1};
  eq.set(0, gains, {}, {});
  auto s = sections(eq);
  for (int k = 0; k < 10; ++k) {
    // Coefficients can be copied while the equalizer is still off; set_on is not needed here.
    EXPECT_NEAR(response_db(s[k], kDefaultBands[k], 48000), gains[k], 0.01) << "band " << k;
    // Far from the centre a peaking section leaves the level alone.
    EXPECT_NEAR(response_db(s[k], kDefaultBands[k] < 1000 ? 20000 : 10, 48000), 0.0, 0.6) << k;
  }
}

TEST(Equalizer, FilterAmplifiesASineAtTheBandCentre) {
  Equalizer eq;
  eq.set_rate(48000);
  const std::vector<float> gains = {0, 0, 0, 0, 6, 0, 0, 0, 0, 0};
  eq.set(-3, gains, {}, {});
  eq.set_on(true);
  EqFilter f(2);
  ASSERT_TRUE(f.prepare(eq));
  float peak = 0;
  for (int i = 0; i < 48000; ++i) {
    float x = 0.25f * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0);
    float y = f.process(0, x);
    // The first half second is skipped so the filter's start-up transient cannot count as the
    // peak. At 48 samples per cycle a sample lands on the crest, so the peak is not
    // underestimated.
    if (i > 24000) peak = std::max(peak, std::fabs(y));
  }
  EXPECT_NEAR(20 * std::log10(peak / 0.25f), 3.0, 0.05) << "+6 dB band, −3 dB preamp";
}

TEST(Equalizer, SetSanitisesAndShortListsKeepTheOtherBands) {
  Equalizer eq;
  const float inf = std::numeric_limits<float>::infinity();
  // Every gain starts at 5, so a later 0 proves a replacement and a later 5 proves the band was
  // kept.
  eq.set(30, std::vector<float>{5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, {}, {});
  eq.set(NAN, std::vector<float>{NAN, inf, 30, -30}, std::vector<float>{5, NAN, 25000},
         std::vector<float>{0, inf, 11});
  EXPECT_EQ(eq.preamp(), 0.0f);
  EXPECT_EQ(eq.gain(0), 0.0f);
  EXPECT_EQ(eq.gain(1), 0.0f) << "+inf becomes 0, not 12";
  EXPECT_EQ(eq.gain(2), 12.0f);
  EXPECT_EQ(eq.gain(3), -12.0f);
  EXPECT_EQ(eq.gain(4), 5.0f) << "beyond a short list the band keeps its gain";
  EXPECT_EQ(eq.frequency(0), 20.0f);
  EXPECT_EQ(eq.frequency(1), 20.0f);
  EXPECT_EQ(eq.frequency(2), 20000.0f);
  EXPECT_EQ(eq.frequency(3), 600.0f);
  // Infinity falls to the minimum quality, while the finite 11 is clamped to the maximum.
  EXPECT_EQ(eq.quality(0), 0.1f);
  EXPECT_EQ(eq.quality(1), 0.1f);
  EXPECT_EQ(eq.quality(2), 10.0f);
  // The count starts at 2 and each set adds 2, even when values had to be corrected.
  EXPECT_EQ(eq.generation(), 6u);
}

TEST(Equalizer, BandsNearNyquistBecomePassThrough) {
  struct Case {
    float freq;
    std::uint32_t rate;
    bool pass;
  } cases[] = {{20000, 44100, true}, {20000, 48000, false}, {16000, 32000, true}, {16000, 44100, false}};
  for (const auto& c : cases) {
    Equalizer eq;
    eq.set_rate(c.rate);
    std::vector<float> freqs(10, 1000);
    freqs[9] = c.freq;
    // The 6 dB gain matters: a flat band could be an identity section whatever its frequency. The
    // cases put the limit between 20000/48000 = 0.417 and 20000/44100 = 0.454 of the rate.
    eq.set(0, std::vector<float>(10, 6.0f), freqs, {});
    EXPECT_EQ(sections(eq)[9] == Biquad{}, c.pass) << c.freq << " Hz at " << c.rate;
  }
}

TEST(Equalizer, EngagesOnlyWhenOnAndAGainExceedsTheThreshold) {
  struct Case {
    bool on;
    float gain;
    bool active;
  } cases[] = {{true, 0.01f, false}, {true, -0.01f, false}, {true, 0.02f, true}, {false, 12.0f, false}};
  for (const auto& c : cases) {
    Equalizer eq;
    eq.set(0, std::vector<float>{0, 0, 0, 0, 0, 0, 0, c.gain}, {}, {});
    eq.set_on(c.on);
    EXPECT_EQ(eq.is_active(), c.active) << c.on << " " << c.gain;
    EqFilter f(1);
    EXPECT_EQ(f.prepare(eq), c.active);
  }
}

TEST(Equalizer, NonFiniteResultResetsOnlyThatChannel) {
  Equalizer eq;
  eq.set_rate(48000);
  eq.set(0, std::vector<float>(10, 6.0f), {}, {});
  eq.set_on(true);
  EqFilter broken(2), reference(2);
  ASSERT_TRUE(broken.prepare(eq));
  ASSERT_TRUE(reference.prepare(eq));
  for (int i = 0; i < 200; ++i) {
    float x = std::sin(0.05f * i);
    // Left feedback state would carry a NaN into every later output, so the channel must be reset
    // for the final finite check to hold.
    float in_left = i == 100 ? NAN : x;
    float out = broken.process(0, in_left);
    if (i == 100) EXPECT_TRUE(std::isnan(out)) << "the dry sample comes back";
    reference.process(0, x);
    EXPECT_EQ(broken.process(1, x), reference.process(1, x)) << "right channel untouched at " << i;
  }
  // The left channel is filtering finite values again.
  EXPECT_TRUE(std::isfinite(broken.process(0, 0.5f)));
}

TEST(Equalizer, StateAnswerHasItsKeysInOrderWithShortestFloats) {
  Equalizer eq;
  eq.set(0.1f, std::vector<float>{1.5f}, {}, {});
  eq.set_on(true);
  auto text = nuvra::write_json(to_json(eq.state()), nuvra::JsonStyle::Compact);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->substr(0, 40), "{\"on\":true,\"preamp\":0.1,\"gains\":[1.5,0.0");
  EXPECT_NE(text->find("\"bands\":[60.0,170.0,310.0,600.0,1000.0,3000.0,6000.0,12000.0,14000.0,16000.0]"),
            std::string::npos);
  EXPECT_NE(text->find("\"default_qualities\":[0.9181369,1.3222394,"), std::string::npos);
  EXPECT_NE(text->find("\"range\":12.0,\"min_hz\":20.0,\"max_hz\":20000.0,\"min_q\":0.1,\"max_q\":10.0}"),
            std::string::npos);
}
