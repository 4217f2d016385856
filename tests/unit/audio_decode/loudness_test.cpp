// Loudness after BS.1770 with its gates, the silence point and the level-matching gain.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/loudness/loudness.h"
#include "fixtures.h"

namespace nuvra::audio {
namespace {

using namespace testing;

TEST(KWeightingTest, CoefficientsAt48kHzAreTheStandardOnes) {
  const KWeighting k = KWeighting::create(48000);
  EXPECT_NEAR(k.b0, 1.53512485958697, 1e-9);
  EXPECT_NEAR(k.b1, -2.69169618940638, 1e-9);
  EXPECT_NEAR(k.b2, 1.19839281085285, 1e-9);
  EXPECT_NEAR(k.a1, -1.69065929318241, 1e-9);
  EXPECT_NEAR(k.a2, 0.73248077421585, 1e-9);
  EXPECT_NEAR(k.d1, -1.99004745483398, 1e-9);
  EXPECT_NEAR(k.d2, 0.99007225036621, 1e-9);
}

TEST(Loudness, SineAtKnownLevel) {
  // A 1 kHz sine at −20 dBFS reads −20 LUFS in both channels of a stereo file and 3 dB less in mono,
  // at any sample rate.
  struct Case {
    const char* name;
    const char* command;
    float lufs;
  } cases[] = {
      {"k48.wav", "sox -n -r 48000 -c 2 -b 24 {out} synth 3 sine 1000 gain -20", -20.0f},
      {"k44.flac", "sox -n -r 44100 -c 2 -b 24 {out} synth 3 sine 1000 gain -20", -20.0f},
      {"k96m.wav", "sox -n -r 96000 -c 1 -b 24 {out} synth 3 sine 1000 gain -20", -23.01f},
  };
  for (const auto& c : cases) {
    const Measurement m = measure_track(fixture(c.name, c.command), 0.001f, nullptr);
    ASSERT_TRUE(m.loudness) << c.name;
    EXPECT_NEAR(*m.loudness, c.lufs, 0.1) << c.name;
    EXPECT_NEAR(m.peak, 0.1f, 0.002f) << c.name;
    EXPECT_EQ(m.outcome, MeasureOutcome::Silence) << c.name;  // loud to the end: capped at the length
  }
}

TEST(Loudness, SilencePointOfToneThenSilence) {
  const std::string path = fixture("tone-then-silence.wav",
                                   "sox -D -n -r 44100 -c 2 -b 16 {out} synth 1 sine 441 gain -6 pad 0 2");
  const Measurement m = measure_track(path, 0.001f, nullptr);
  ASSERT_EQ(m.outcome, MeasureOutcome::Silence);
  // The last loud frame is the tone's last (44,099), the point 0.75 s (33,075 frames) after it.
  EXPECT_NEAR(static_cast<double>(m.silence_frame), 44099 + 33075, 2);

  const std::string loud = fixture("tone-to-end.wav", "sox -D -n -r 44100 -c 1 -b 16 {out} synth 1 sine 441 gain -6");
  const Measurement end = measure_track(loud, 0.001f, nullptr);
  ASSERT_EQ(end.outcome, MeasureOutcome::Silence);
  EXPECT_EQ(end.silence_frame, 44100u);  // never past the track's length

  const std::string quiet = fixture("digital-silence.wav", "sox -D -n -r 44100 -c 2 -b 16 {out} trim 0 1");
  const Measurement none = measure_track(quiet, 0.001f, nullptr);
  EXPECT_EQ(none.outcome, MeasureOutcome::NoSilence);
  EXPECT_FALSE(none.loudness);
  EXPECT_EQ(none.peak, 0.0f);
}

TEST(Loudness, ShortTrackHasNoLoudnessButASilencePoint) {
  const std::string path = fixture("short.wav", "sox -n -r 44100 -c 2 -b 16 {out} synth 0.3 sine 1000 gain -10");
  const Measurement m = measure_track(path, 0.001f, nullptr);
  EXPECT_FALSE(m.loudness);  // fewer than four 100 ms steps make no 400 ms block
  EXPECT_EQ(m.outcome, MeasureOutcome::Silence);
  EXPECT_EQ(m.silence_frame, 13230u);
}

TEST(Loudness, CancelAndUnopenable) {
  int asked = 0;
  const Measurement c = measure_track(fixture("k48.wav", "sox -n -r 48000 -c 2 -b 24 {out} synth 3 sine 1000 gain -20"),
                                      0.001f, [&] { return ++asked > 3; });
  EXPECT_EQ(c.outcome, MeasureOutcome::Cancelled);
  EXPECT_EQ(asked, 4);
  const Measurement missing = measure_track((fixture_dir() / "nothing-here.flac").string(), 0.001f, nullptr);
  EXPECT_EQ(missing.outcome, MeasureOutcome::NoSilence);
  EXPECT_FALSE(missing.loudness);
  EXPECT_EQ(missing.peak, 0.0f);
}

TEST(LoudnessMeter, SilencePointFromThePacketPosition) {
  LoudnessMeter meter(44100, 2, 0.001f);
  std::vector<float> block(2 * 100, 0.0f);
  block[2 * 10 + 1] = 0.5f;  // frame 10 of the block, right channel
  meter.add(block, 440990);
  EXPECT_EQ(meter.finish(0).silence_frame, 474075u);  // 441,000 + 33,075
  EXPECT_EQ(meter.finish(450000).silence_frame, 450000u);
  EXPECT_EQ(meter.finish(0).peak, 0.5f);
}

TEST(Loudness, GatesDropQuietBlocks) {
  std::vector<double> powers(10, 1.0);
  powers.insert(powers.end(), 10, 1e-3);  // 30 dB down: below the relative gate
  auto l = gated_loudness(powers);
  ASSERT_TRUE(l);
  EXPECT_NEAR(*l, -0.691f, 1e-4);
  EXPECT_FALSE(gated_loudness(std::vector<double>(5, 1e-8)));  // all under −70 LUFS
  EXPECT_FALSE(gated_loudness({}));
}

TEST(LevelGain, TargetAndPeakLimit) {
  struct Case {
    float loudness, peak, gain;
  } cases[] = {
      {-30, 0.1f, 3.9810717f}, {-30, 0.5f, 1.98f}, {-8, 0.5f, 0.31622776f},
      {-30, 0.0f, 1.0f},       {-200, 1e-6f, 100.0f}, {60, 1.0f, 0.01f},
      {NAN, 0.5f, 1.0f},  // a loudness that is not a number leaves the level alone
  };
  for (const auto& c : cases) EXPECT_NEAR(level_gain_for(c.loudness, c.peak), c.gain, 1e-5) << c.loudness << " " << c.peak;
}

}  // namespace
}  // namespace nuvra::audio
