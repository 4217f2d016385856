/*
 * Runs the render callback on the test's own thread, with no sound device or decoder, and checks
 * the samples it writes and the counters it leaves in the shared state. Rig stands for one stream:
 * a test stores settings, pushes samples into the ring and asks for a period, which pulls those
 * samples through gain, balance and equaliser. Settings and samples have to be in place before the
 * period that should see them. Conversions, stream errors and is_neutral are also called directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/engine/render.h"

using namespace nuvra::audio;

namespace {

// One stream's callback over a ring the test fills itself.
struct Rig {
  std::shared_ptr<EngineShared> sh = std::make_shared<EngineShared>();
  RingWriter writer;
  std::unique_ptr<CallbackState> st;
  std::size_t channels;

  explicit Rig(std::size_t ch, bool upmix = false, std::uint32_t rate = 48000) : channels(ch) {
    // Room for 65,536 samples, so the longest feed here, 48,000, fits before any period reads.
    auto [w, r] = make_sample_ring(1 << 16);
    writer = std::move(w);
    st = std::make_unique<CallbackState>(std::move(r), sh, ch, upmix);
    sh->sample_rate = rate;
    sh->playing = true;
  }
  void feed(const std::vector<float>& samples) {
    for (float s : samples) ASSERT_TRUE(writer.push(s));
  }
  // Push results are not looked at, so n has to fit the free room in the ring.
  void feed_repeated(float s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) writer.push(s);
  }
  // What one period hands the server: only the samples the callback filled.
  std::vector<float> period(std::size_t frames) {
    // 123 is far from every expected value, so a sample counted as filled but never written shows
    // up in a comparison.
    std::vector<float> out(frames * channels, 123.0f);
    const std::size_t filled = render_f32(out.data(), out.size(), *st);
    EXPECT_LE(filled, out.size());
    out.resize(std::min(filled, out.size()));
    return out;
  }
};

// The == operator takes -0.0 and +0.0 for equal, so only a comparison of the bytes shows that a
// sample went through untouched.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// Each output is input × volume × level gain × the side's balance gain. At balance 0 an input of
// 0.9 gives 0.9 × √2 = 1.27 on the left, which clipping brings to 1.0.
struct GainCase {
  const char* name;
  float volume, balance, level_gain;
  float in_left, in_right;
  float out_left, out_right;
};

TEST(Render, VolumeBalanceAndLevelOnStereo) {
  const GainCase cases[] = {
      // At the centre the balance leaves both sides at unity and nothing is clipped.
      {"volume 0.8 keeps 1.2", 0.8f, 0.5f, 1.0f, 1.2f, 1.5f, 0.96f, 1.2f},
      {"volume 0.25", 0.25f, 0.5f, 1.0f, 0.4f, -0.8f, 0.1f, -0.2f},
      // Fully left: √2 on the left, silence on the right, and clipping on.
      {"balance 0", 1.0f, 0.0f, 1.0f, 0.5f, 0.5f, 0.70710677f, 0.0f},
      {"balance 0 clips", 1.0f, 0.0f, 1.0f, 0.9f, 0.9f, 1.0f, 0.0f},
      {"balance 1 mirrors", 1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.0f, 0.70710677f},
      // A stored +0.0 means no gain.
      {"level gain 0 is none", 0.5f, 0.5f, 0.0f, 0.6f, 0.6f, 0.3f, 0.3f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(2);
    rig.sh->volume.store(c.volume);
    rig.sh->balance.store(c.balance);
    rig.sh->level_gain.store(c.level_gain);
    rig.feed({c.in_left, c.in_right});
    auto out = rig.period(1);
    EXPECT_NEAR(out[0], c.out_left, 2e-6);
    EXPECT_NEAR(out[1], c.out_right, 2e-6);
  }
}

TEST(Render, NeutralSettingsPassSamplesBitForBit) {
  Rig rig(2);
  // Values that betray any processing: 1.7 and -3.0 would be clipped, and -0.0 could lose its
  // sign.
  std::vector<float> in = {0.1234567f, -0.987654f, 1.7f, -3.0f, 1e-30f, -0.0f};
  rig.feed(in);
  auto out = rig.period(3);
  for (std::size_t i = 0; i < in.size(); ++i) EXPECT_TRUE(same_bits(out[i], in[i])) << i;
  EXPECT_EQ(rig.sh->underruns.load(), 0u);
  EXPECT_EQ(rig.sh->played_frames.load(), 3u);
}

TEST(Render, MonoUpmixFeedsBothChannelsWithBalance) {
  Rig rig(2, /*upmix=*/true);
  rig.sh->volume.store(0.5f);
  rig.sh->balance.store(0.25f);
  rig.feed({0.8f});
  auto out = rig.period(1);
  // Balance 0.25 is 22.5° on a quarter circle, and √2 makes the centre, where sine and cosine are
  // both 0.7071, come out at unity. Left is 0.9239 × 0.4 × 1.4142 = 0.523, right 0.216, and their
  // mean of 0.370 goes to the analysis buffer.
  const float theta = 0.25f * 1.5707964f;
  const float g = 0.5f * 0.8f;
  EXPECT_NEAR(out[0], std::cos(theta) * g * 1.4142135f, 1e-6);
  EXPECT_NEAR(out[1], std::sin(theta) * g * 1.4142135f, 1e-6);
  EXPECT_EQ(rig.st->reader.available(), 0u) << "one ring sample per frame";
  EXPECT_NEAR(rig.sh->analysis[0].load(), (out[0] + out[1]) * 0.5f, 1e-7);
  EXPECT_EQ(rig.sh->analysis_pos.load(), 1u);
}

TEST(Render, LevelGainAboveOneGlidesAndClips) {
  Rig rig(1, false, 48000);
  rig.sh->level_gain.store(2.0f);
  rig.sh->volume.store(0.9f);  // not neutral
  rig.feed_repeated(0.5f, 48000);
  auto out = rig.period(48000);
  // The time constant is 0.05 s × 48,000 = 2,400 frames. Each frame closes the fraction k of the
  // distance left to 2, so the first frame already plays at 1 + k.
  const float k = 1.0f - std::exp(-1.0f / (48000 * 0.05f));
  EXPECT_NEAR(out[0], (1.0f + k) * 0.9f * 0.5f, 1e-6) << "the glide starts from 1";
  EXPECT_GT(out[2400], out[0]);
  EXPECT_NEAR(out[47999], 0.9f, 1e-4) << "after 20 time constants the gain is 2";
  Rig loud(1);
  loud.sh->level_gain.store(2.0f);
  // Setting the reached level by hand skips the glide, so the first sample is 0.8 × 2 = 1.6 before
  // clipping.
  loud.st->level = 2.0f;
  loud.feed({0.8f});
  EXPECT_EQ(loud.period(1)[0], 1.0f) << "a gain above 1 switches clipping on";
}

TEST(Render, SeekAcknowledgementDropsTheRingEvenWhilePaused) {
  for (bool playing : {true, false}) {
    Rig rig(2);
    rig.sh->playing = playing;
    rig.feed({0.5f, 0.5f, 0.5f, 0.5f});
    // The ring still holds two frames from before the seek. The callback has to drop them and
    // report the generation it saw, playing or not, and they must not count as played.
    rig.sh->seek_generation = 3;
    auto out = rig.period(2);
    // Playing, the stream's clock goes on with silence; paused, nothing is written.
    EXPECT_EQ(out.size(), playing ? 4u : 0u);
    for (float v : out) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(rig.st->reader.available(), 0u);
    EXPECT_EQ(rig.sh->seek_ack.load(), 3u);
    EXPECT_EQ(rig.sh->played_frames.load(), 0u);
  }
}

TEST(Render, NothingPlayingWritesNothingAndKeepsTheRing) {
  Rig rig(2);
  rig.sh->playing = false;
  // This frame has to be there still when playback goes on, and an idle period is no underrun.
  rig.feed({0.5f, 0.5f});
  EXPECT_TRUE(rig.period(4).empty());
  EXPECT_EQ(rig.st->reader.available(), 2u);
  EXPECT_EQ(rig.sh->underruns.load(), 0u);
  EXPECT_EQ(rig.sh->analysis_pos.load(), 0u);
}

TEST(Render, ShortPeriodCountsAnUnderrunUnlessTheTrackEnded) {
  for (bool eof : {false, true}) {
    SCOPED_TRACE(eof ? "decoder at the end" : "decoder still running");
    Rig rig(2);
    rig.sh->decoder_eof = eof;
    // 50 frames wait for a period of 100, and the decoder's state decides what the missing half
    // means: a dropout, or the end of the track, where the callback itself clears playing.
    rig.feed_repeated(0.25f, 2 * 50);
    auto out = rig.period(100);
    // At the end nothing is padded behind the last sample, so the next track follows it directly;
    // an underrun keeps the stream's clock going with silence.
    ASSERT_EQ(out.size(), eof ? 100u : 200u);
    EXPECT_EQ(out[99], 0.25f);
    if (!eof) {
      EXPECT_EQ(out[100], 0.0f);
      EXPECT_EQ(out[199], 0.0f);
    }
    EXPECT_EQ(rig.sh->played_frames.load(), 50u);
    EXPECT_EQ(rig.sh->underruns.load(), eof ? 0u : 1u);
    EXPECT_EQ(rig.sh->finished.load(), eof);
    EXPECT_EQ(rig.sh->playing.load(), !eof);
  }
}

TEST(Render, SilenceRunEndsTheTrackOnlyWithSkipSilence) {
  // At 100 Hz the twelve-second limit is 1,200 frames.
  for (bool skip : {true, false}) {
    SCOPED_TRACE(skip ? "skip on" : "skip off");
    Rig rig(1, false, 100);
    rig.sh->skip_silence = skip;
    rig.feed_repeated(0.0005f, 700);
    rig.feed({0.001f});  // one frame at the threshold restarts the count
    // The periods below take 1,200 of these 1,300 zeros, so the ring never runs dry and the end
    // can only come from the silence count.
    rig.feed_repeated(0.0f, 1300);
    rig.period(701);
    EXPECT_EQ(rig.sh->silent_frames.load(), 0u);
    // One frame short of the limit; the single frame after it makes 1,200.
    rig.period(1199);
    EXPECT_EQ(rig.sh->silent_frames.load(), 1199u);
    EXPECT_FALSE(rig.sh->finished.load());
    rig.period(1);
    EXPECT_EQ(rig.sh->finished.load(), skip);
    EXPECT_EQ(rig.sh->playing.load(), !skip);
    EXPECT_EQ(rig.sh->underruns.load(), 0u);
  }
}

// Twelve seconds at rate 0 would be a limit of 0 frames, reached at once. The silent run is still
// counted but must not end the track.
TEST(Render, ZeroRateNeverEndsAtSilence) {
  Rig rig(1, false, 0);
  rig.sh->skip_silence = true;
  rig.feed_repeated(0.0f, 5000);
  rig.period(5000);
  EXPECT_FALSE(rig.sh->finished.load());
  EXPECT_EQ(rig.sh->silent_frames.load(), 5000u);
}

TEST(Render, EqualiserShapesTheSignalAndItsPeakFeedsTheSilenceRun) {
  Rig rig(1);
  const float gains[10] = {0, 0, 0, 0, 12, 0, 0, 0, 0, 0};
  rig.sh->eq.set_rate(48000);
  rig.sh->eq.set(0, gains, {}, {});
  rig.sh->eq.set_on(true);
  std::vector<float> sine(4800);
  for (std::size_t i = 0; i < sine.size(); ++i) sine[i] = 0.1f * std::sin(6.2831853f * 1000.0f * i / 48000.0f);
  rig.feed(sine);
  auto out = rig.period(4800);
  float peak = 0;
  // The first 2,400 samples, 50 ms, are left out so that the filter has settled. The expected peak
  // is 0.1 × 3.98 = 0.398, below the clipping level.
  for (std::size_t i = 2400; i < out.size(); ++i) peak = std::max(peak, std::fabs(out[i]));
  EXPECT_NEAR(peak, 0.1f * std::pow(10.0f, 12.0f / 20.0f), 0.01f) << "+12 dB at the band's centre";
  EXPECT_TRUE(rig.st->filter.engaged());
}

TEST(Render, IntegerConversionsSaturate) {
  // Full scale is 2^15 and 2^31, one more than the largest positive integer, so 1.0 saturates
  // while -1.0 fits exactly. 0.99999f lies 168 float steps below 1, which gives 2^31 - 168 × 128 =
  // 2147462144.
  struct Case {
    float in;
    std::int16_t i16;
    std::int32_t i32;
  } cases[] = {
      {1.0f, 32767, 2147483647},   {-1.0f, -32768, INT32_MIN}, {0.5f, 16384, 1073741824},
      {0.99999f, 32767, 2147462144}, {0.0f, 0, 0},              {NAN, 0, 0},
      {3.0f, 32767, 2147483647},   {-3.0f, -32768, INT32_MIN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_i16_sample(c.in), c.i16) << c.in;
    EXPECT_EQ(to_i32_sample(c.in), c.i32) << c.in;
  }
  // Through the integer callbacks with the buffer's zero fill.
  Rig rig(2);
  rig.feed({1.0f, -1.0f});
  // The 7s show that the missing second frame is overwritten with zeros, not left as it was.
  std::int16_t buf[4] = {7, 7, 7, 7};
  render_i16(buf, 4, *rig.st);
  EXPECT_EQ(buf[0], 32767);
  EXPECT_EQ(buf[1], -32768);
  EXPECT_EQ(buf[2], 0);
  EXPECT_EQ(buf[3], 0);
}

TEST(Render, StreamErrorsCountAndOnlyLostDevicesAskForAReopen) {
  struct Case {
    nuvra::audio::output::StreamErrorKind kind;
    bool reopen;
  } cases[] = {{output::StreamErrorKind::DeviceGone, true},
               {output::StreamErrorKind::Invalidated, true},
               {output::StreamErrorKind::Xrun, false},
               {output::StreamErrorKind::Backend, false}};
  for (const auto& c : cases) {
    EngineShared sh;
    on_stream_error(sh, {c.kind, "test"});
    EXPECT_EQ(sh.reopen_requested.load(), c.reopen);
    EXPECT_EQ(sh.underruns.load(), 1u);
  }
}

TEST(Render, IsNeutralToleratesOneFloatStepOnly) {
  // Floats just below 1 are 2^-24 apart, so 0.99999994f is the nearest neighbour of 1 and
  // 0.9999999f the next one down. Equaliser gains count only while it is switched on.
  struct Case {
    const char* name;
    float volume, balance, level;
    bool eq_on;
    float eq_gain;
    bool neutral;
  } cases[] = {
      {"defaults", 1.0f, 0.5f, 0.0f, false, 0, true},
      {"one step below 1", 0.99999994f, 0.5f, 1.0f, false, 0, true},
      {"two steps below 1", 0.9999999f, 0.5f, 1.0f, false, 0, false},
      {"balance off centre", 1.0f, 0.51f, 1.0f, false, 0, false},
      {"level 2", 1.0f, 0.5f, 2.0f, false, 0, false},
      {"NaN volume", NAN, 0.5f, 1.0f, false, 0, false},
      {"eq on at 0.01 dB", 1.0f, 0.5f, 1.0f, true, 0.01f, true},
      {"eq on at 0.011 dB", 1.0f, 0.5f, 1.0f, true, 0.011f, false},
      {"eq off at 12 dB", 1.0f, 0.5f, 1.0f, false, 12.0f, true},
  };
  for (const auto& c : cases) {
    EngineShared sh;
    sh.volume.store(c.volume);
    sh.balance.store(c.balance);
    sh.level_gain.store(c.level);
    std::vector<float> gains(10, c.eq_gain);
    sh.eq.set(c.eq_gain, gains, {}, {});
    sh.eq.set_on(c.eq_on);
    EXPECT_EQ(is_neutral(sh), c.neutral) << c.name;
  }
}
