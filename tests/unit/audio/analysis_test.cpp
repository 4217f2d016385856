/*
 * Feeds made-up samples to the spectrum, waveform and mood code and checks the numbers that come
 * out. The spectrum and waveform tests mostly write into the sample ring of an EngineShared, as a
 * playing engine would, and set the playing, listening and rate fields that decide whether the
 * ring is read. The remaining tests pass sample vectors straight to the calculation. The signals
 * are chosen so that the right result can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/analysis/spectrum.h"
#include "audio/analysis/waveform.h"
#include "audio/engine/engine_shared.h"
#include "audio/mood/mood_analyser.h"

using namespace nuvra::audio;

namespace {
// The ring has 4096 slots, and the mask turns the running position into a slot: position 4097 is
// slot 1. The position itself does not wrap, so it also tells how many samples were written. It
// moves on after the sample is stored, so it does not count a slot that is still unwritten.
void fill_ring(EngineShared& sh, const std::function<float(std::size_t)>& f, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    auto pos = sh.analysis_pos.load();
    sh.analysis[pos & 4095].store(f(i));
    sh.analysis_pos.store(pos + 1);
  }
}
// The band whose lower edge is at or below hz and whose upper edge is above it.
std::size_t band_of(double hz) { return static_cast<std::size_t>(std::floor(std::log(hz / 40) / std::log(400) * 24)); }
}  // namespace

TEST(Spectrum, FullScaleSinePeaksInItsBand) {
  for (double hz : {1000.0, 250.0, 5000.0}) {
    EngineShared sh;
    sh.sample_rate = 48000;
    sh.playing = true;
    fill_ring(sh, [&](std::size_t i) { return static_cast<float>(std::sin(2 * M_PI * hz * i / 48000)); }, 4096);
    Analyser a;
    auto levels = a.spectrum(sh);
    const std::size_t k = band_of(hz);
    EXPECT_EQ(levels[k], 1.0f) << hz << " Hz in band " << k;
    // Looks four bands below, or four above when k is small, because k - 4 would wrap around as an
    // unsigned number.
    EXPECT_LT(levels[k > 4 ? k - 4 : k + 4], 0.6f) << "far bands stay low for " << hz;
  }
}

TEST(Spectrum, ZerosWhenNothingPlaysOrTheRateIsUnknown) {
  struct Case {
    bool playing, listening;
    std::uint32_t rate;
  } cases[] = {{false, false, 48000}, {true, false, 0}, {false, true, 0}};
  for (const auto& c : cases) {
    EngineShared sh;
    sh.playing = c.playing;
    sh.listening = c.listening;
    sh.sample_rate = c.rate;
    // The ring is filled with full-scale samples, so the zeros come from the flags or the missing
    // rate and not from silence.
    fill_ring(sh, [](std::size_t i) { return i % 2 ? 1.0f : -1.0f; }, 4096);
    Analyser a;
    for (float v : a.spectrum(sh)) EXPECT_EQ(v, 0.0f);
  }
}

TEST(Spectrum, SilenceGivesZeroAndTheTopBandVanishesAtLowRates) {
  Analyser a;
  std::vector<float> silent(2048, 0.0f);
  for (float v : a.levels(silent, 44100)) EXPECT_EQ(v, 0.0f);
  std::vector<float> noise(2048);
  std::uint32_t seed = 12345;
  for (auto& v : noise) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;  // white noise in [-1, 1)
  }
  auto low = a.levels(noise, 22050);
  // Half of 22,050 Hz is 11,025 Hz. Band 23 begins near 12,465 Hz, above that limit, while band 22
  // begins near 9,711 Hz and still gets some of the noise.
  EXPECT_EQ(low[23], 0.0f) << "band 23 starts above the last bin at 22,050 Hz";
  EXPECT_GT(low[22], 0.0f);
}

TEST(Waveform, ChunkPeaksKeepTheEarliestLargestMagnitude) {
  struct Case {
    std::vector<float> chunk;
    float peak;
  } cases[] = {{{0.2f, -0.7f, 0.7f, 0, 0, 0, 0, 0}, -0.7f},
               {{0, 0, 1.5f, 0, 0, 0, 0, 0}, 1.0f},
               {{0, 0, 0, 0, 0, 0, 0, 0}, 0.0f},
               {{NAN, 0.1f, 0, 0, 0, 0, 0, 0}, 0.1f},
               {{-3.0f}, -1.0f}};
  // Each case is one chunk of at most 8 samples and gives one peak. Of -0.7 and 0.7 the first
  // wins, sign included; 1.5 and -3 are limited to 1 and -1; NaN is passed over; a chunk shorter
  // than 8 still counts.
  for (const auto& c : cases) EXPECT_EQ(chunk_peaks(c.chunk, 8), std::vector<float>{c.peak});
}

TEST(Waveform, ReadsTheNewestSamplesOnlyWhilePlaying) {
  EngineShared sh;
  // The newest 1024 samples start at index 3072 and make 128 chunks of 8, each with a single -0.5.
  // Reading older samples would bring in 0.1 instead.
  fill_ring(sh, [](std::size_t i) { return i < 3072 ? 0.1f : (i % 8 == 3 ? -0.5f : 0.0f); }, 4096);
  for (float v : waveform(sh)) EXPECT_EQ(v, 0.0f);
  sh.playing = true;
  auto w = waveform(sh);
  for (float v : w) EXPECT_EQ(v, -0.5f);
}

TEST(Waveform, EarlyReadsUseSlotsInIndexOrder) {
  EngineShared sh;
  sh.listening = true;
  fill_ring(sh, [](std::size_t i) { return i == 0 ? 0.9f : 0.0f; }, 10);
  auto w = waveform(sh);
  EXPECT_EQ(w[0], 0.9f) << "fewer than 1,024 written: slots from 0";
}

TEST(Mood, IdleGlidesToZeroAndPausedFreezes) {
  MoodAnalyser m;
  std::vector<float> loud(2048);
  for (std::size_t i = 0; i < loud.size(); ++i) loud[i] = 0.8f * std::sin(i * 0.9f) + 0.2f * std::sin(i * 2.3f);
  float v = 0;
  for (int i = 0; i < 50; ++i) v = m.update(loud, 48000, 0.1f, MoodMode::Active);
  ASSERT_TRUE(m.has_value());
  EXPECT_NE(v, 0.0f);
  // Fifty ticks of 0.1 s can move the value by at most 50 * 0.1 / 12, about 0.417. One idle tick
  // then takes about 0.0083 off again and also drops the held score, whereas a paused tick changes
  // nothing.
  EXPECT_LE(std::fabs(v), 50 * 0.1f / 12 + 1e-5f) << "at most dt/12 per tick";
  EXPECT_EQ(m.update(loud, 48000, 0.1f, MoodMode::Paused), v);
  const float idle = m.update(loud, 48000, 0.1f, MoodMode::Idle);
  EXPECT_NEAR(std::fabs(v) - std::fabs(idle), 0.1f / 12, 1e-6);
  EXPECT_FALSE(m.has_value());
}

TEST(Mood, QuietMusicKeepsTheLastTarget) {
  MoodAnalyser m;
  std::vector<float> quiet(2048, 0.0001f);
  EXPECT_EQ(m.update(quiet, 48000, 0.1f, MoodMode::Active), 0.0f) << "no score ever: the value stays";
  EXPECT_FALSE(m.has_value());
}
