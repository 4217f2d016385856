// The sample-rate converter: chunked feeding, reset, and the flush that keeps a track's last
// milliseconds.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/resample/resampler.h"

namespace nuvra {
namespace {

// Feeds generated sine tones to the converter and checks how many frames come out, at what level,
// and what is still waiting inside. process() takes interleaved input of any length, converts it
// in fixed chunks, appends the result to the caller's vector and keeps the rest pending. flush()
// pushes out that rest at the end of a track, and reset() throws it away. After either one the
// converter must behave like a new one.
std::vector<float> sine(size_t frames, uint16_t channels, double freq, double rate, size_t offset = 0) {
  std::vector<float> s(frames * channels);
  for (size_t i = 0; i < frames; ++i)
    for (uint16_t c = 0; c < channels; ++c)
      s[i * channels + c] = static_cast<float>(0.5 * std::sin(2 * M_PI * freq * (i + offset) / rate));
  return s;
}

TEST(Resampler, ConvertsOnlyWholeChunks) {
  auto r = Resampler::create(44100, 48000, 2);
  ASSERT_TRUE(r.ok()) << r.error();
  std::vector<float> out;
  const auto block = sine(500, 2, 440, 44100);
  ASSERT_TRUE(r->process(block, out).ok());
  ASSERT_TRUE(r->process(block, out).ok());
  EXPECT_TRUE(out.empty());
  // Two blocks make 1000 frames, still short of a chunk of 1024, so nothing has been converted.
  EXPECT_EQ(r->pending_frames(), 1000u);
  ASSERT_TRUE(r->process(block, out).ok());
  // The third block brings 1500 frames: one chunk of 1024 is converted and 476 wait.
  EXPECT_EQ(r->pending_frames(), 476u);
  EXPECT_EQ(out.size() % 2, 0u);
}

TEST(Resampler, LengthFollowsTheRatioOnceFlushed) {
  struct Case {
    uint32_t in, out;
    uint16_t channels;
  } cases[] = {{44100, 48000, 2}, {48000, 44100, 2}, {96000, 44100, 1}, {22050, 48000, 1}};
  for (const auto& c : cases) {
    auto r = Resampler::create(c.in, c.out, c.channels);
    ASSERT_TRUE(r.ok()) << r.error();
    const size_t frames = c.in;  // one second
    const auto input = sine(frames, c.channels, 440, c.in);
    std::vector<float> out;
    // The index counts floats, so each step is 4096 whole frames whatever the channel count. At
    // 44100 Hz the last piece is 3140 frames.
    for (size_t at = 0; at < input.size(); at += 4096 * c.channels) {
      const size_t n = std::min<size_t>(4096 * c.channels, input.size() - at);
      ASSERT_TRUE(r->process(std::span(input).subspan(at, n), out).ok());
    }
    const size_t before_flush = out.size() / c.channels;
    ASSERT_TRUE(r->flush(out).ok());
    const size_t total = out.size() / c.channels;
    EXPECT_NEAR(static_cast<double>(total), c.out, 2.0) << c.in << " → " << c.out;
    // Without the flush the end of the track (several milliseconds) would be missing.
    EXPECT_LT(before_flush + c.out / 200, total) << c.in << " → " << c.out;
    // The converted tone keeps its level through the middle.
    double sum = 0;
    // Takes the middle half to keep clear of the edges. Dividing before multiplying by the
    // channels makes both bounds fall on a frame.
    const size_t from = total / 4 * c.channels, to = total * 3 / 4 * c.channels;
    for (size_t i = from; i < to; ++i) sum += out[i] * out[i];
    // A sine of amplitude 0.5 has an RMS of 0.5/√2, about 0.354.
    EXPECT_NEAR(std::sqrt(sum / (to - from)), 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_EQ(r->pending_frames(), 0u);
  }
}

TEST(Resampler, ResetStartsClean) {
  auto used = Resampler::create(44100, 48000, 2);
  auto fresh = Resampler::create(44100, 48000, 2);
  ASSERT_TRUE(used.ok() && fresh.ok());
  std::vector<float> ignored, a, b;
  // A different tone, with 952 of its 3000 frames left pending, so that anything the reset forgets
  // would change the next output.
  ASSERT_TRUE(used->process(sine(3000, 2, 1000, 44100), ignored).ok());
  used->reset();
  EXPECT_EQ(used->pending_frames(), 0u);
  const auto block = sine(4096, 2, 300, 44100, 777);
  ASSERT_TRUE(used->process(block, a).ok());
  ASSERT_TRUE(fresh->process(block, b).ok());
  EXPECT_EQ(a, b);
  // A flushed converter is ready for the next track like a fresh one.
  ASSERT_TRUE(used->flush(ignored).ok());
  // process() appends, so the earlier results must go before the second comparison.
  a.clear();
  b.clear();
  auto fresh2 = Resampler::create(44100, 48000, 2);
  ASSERT_TRUE(used->process(block, a).ok());
  ASSERT_TRUE(fresh2->process(block, b).ok());
  EXPECT_EQ(a, b);
}

TEST(Resampler, RefusesImpossibleSettings) {
  auto r = Resampler::create(0, 48000, 2);
  ASSERT_FALSE(r.ok());
  // Just the start is compared, because the reason after the colon is not fixed here.
  EXPECT_TRUE(r.error().starts_with("nie mogę przygotować przeliczania 0 Hz → 48000 Hz: ")) << r.error();
  r = Resampler::create(44100, 48000, 0);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("nie mogę przygotować przeliczania 44100 Hz → 48000 Hz: ")) << r.error();
}

}  // namespace
}  // namespace nuvra
