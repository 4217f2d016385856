/*
 * Fades between the track and a replacement mix and checks the gain at single frames. The track is
 * 1.0 and the mix 0.0, so each output sample is the track's gain itself. StemBlend keeps its
 * voices and gains from one process call to the next, so the calls build on each other.
 */
#include <gtest/gtest.h>

#include <vector>

#include "audio/engine/decoder_thread.h"
#include "audio/engine/stem_blend.h"

using namespace nuvra::audio;

namespace {
// A mix that replaces every sample with a constant.
struct ConstantMix : StemSource {
  explicit ConstantMix(float v, std::optional<double> lead = std::nullopt) : value(v), lead(lead) {}
  void read(std::uint64_t, std::size_t, std::span<float> b) override { std::fill(b.begin(), b.end(), value); }
  std::optional<std::chrono::duration<double>> max_lead() const override {
    if (!lead) return std::nullopt;
    return std::chrono::duration<double>(*lead);
  }
  float value;
  std::optional<double> lead;
};
}  // namespace

TEST(StemBlend, InstallingFadesOverTwentyMillisecondsThenPlaysTheMix) {
  StemBlend blend;
  auto mix = std::make_shared<ConstantMix>(0.0f);
  std::vector<float> block(4096, 1.0f);  // 2,048 stereo frames of the track at 1.0
  blend.process(mix, 0, 2, 48000, block);
  // The gain moves before it is applied: frame n gets 1 - (n + 1) / 960, which is 0.5 at frame 479
  // and 0 at frame 959. The factor 2 below steps over interleaved stereo samples.
  EXPECT_NEAR(block[0], 1.0f - 1.0f / 960, 1e-6);
  EXPECT_NEAR(block[2 * 479], 0.5f, 1e-6) << "halfway through the 960-frame fade";
  EXPECT_NEAR(block[2 * 959], 0.0f, 1e-6);
  EXPECT_EQ(block[2 * 960], 0.0f);
  EXPECT_EQ(block[4095], 0.0f);
  EXPECT_EQ(blend.fade_left(), 0u);
  ASSERT_EQ(blend.voices().size(), 1u) << "the track's voice faded out and went";

  // Removing the source fades back to the track over the same length.
  std::vector<float> back(2 * 882, 1.0f);
  // At 44,100 Hz the 20 ms are 882 frames, so the last frame of this block is the first one back
  // at full gain.
  blend.process(nullptr, 0, 2, 44100, back);
  EXPECT_NEAR(back[2 * 881], 1.0f, 1e-6);
  EXPECT_NEAR(back[0], 1.0f / 882, 1e-6);
}

TEST(StemBlend, SwitchingDuringAFadeRestartsFromTheReachedGains) {
  StemBlend blend;
  auto mix = std::make_shared<ConstantMix>(0.0f);
  std::vector<float> first(2 * 480, 1.0f);
  blend.process(mix, 0, 2, 48000, first);  // half the fade: track gain 0.5
  std::vector<float> second(2 * 10, 1.0f);
  blend.process(nullptr, 480, 2, 48000, second);
  // The new fade spreads the remaining 0.5 over a full 960 frames, so its first frame is at
  // 0.5005.
  EXPECT_NEAR(second[0], 0.5f + 0.5f / 960, 1e-5) << "no jump at the switch";
}

TEST(StemBlend, PushBudgetFollowsTheMixersLead) {
  EngineShared sh;
  sh.sample_rate = 48000;
  sh.channels = 2;
  auto [w, r] = make_sample_ring(96000);
  EXPECT_EQ(push_budget(w, sh), UINT64_MAX);
  sh.set_stem_source(std::make_shared<ConstantMix>(0.0f, 0.25));
  // 0.25 s × 48,000 frames × 2 channels, counted in samples.
  EXPECT_EQ(push_budget(w, sh), 24000u);
  for (int i = 0; i < 30000; ++i) w.push(0.0f);
  // The 30,000 samples held exceed the lead by 6,000; the budget stops at 0 instead of wrapping
  // round to a huge unsigned number.
  EXPECT_EQ(push_budget(w, sh), 0u);
  sh.set_stem_source(std::make_shared<ConstantMix>(0.0f));
  EXPECT_EQ(push_budget(w, sh), UINT64_MAX) << "a source without a lead limit";
}
