// The stem mixer against stem files of known samples: levels, ramps, solo and mute, channel
// layouts, the end of the stems and a damaged file.
#include <gtest/gtest.h>

#include <fstream>

#include "deconstruct/mixer/stem_mix.h"
#include "fixtures.h"

namespace nuvra::deconstruct {
namespace {

namespace fs = std::filesystem;

// A stem of `frames` frames whose every left sample is `l` and right sample `r`.
fs::path stem_file(const fixtures::TempDir& t, const std::string& name, std::uint64_t frames, std::int16_t l,
                   std::int16_t r) {
  std::vector<std::int16_t> v(frames * 2);
  for (std::uint64_t i = 0; i < frames; ++i) {
    v[2 * i] = l;
    v[2 * i + 1] = r;
  }
  const auto p = t.path() / name;
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * 2));
  return p;
}

struct Mix {
  fixtures::TempDir t;
  std::shared_ptr<StemMix> mix;
  // Stems a (L 8192, R -16384) and b (L 4096, R 4096).
  explicit Mix(std::uint64_t frames = 4096) {
    auto a = stem_file(t, "a.pcm", frames, 8192, -16384);
    auto b = stem_file(t, "b.pcm", frames, 4096, 4096);
    auto m = StemMix::open({{"a", "bass", {}, {}}, {"b", "drums", {}, 80}}, {a, b}, frames);
    EXPECT_TRUE(m) << (m ? "" : m.error());
    mix = *m;
  }
  std::vector<float> read(std::uint64_t frame, std::size_t channels, std::size_t samples, float fill = 0.7f) {
    std::vector<float> block(samples, fill);
    mix->read(frame, channels, block);
    return block;
  }
};

constexpr float A_L = 0.25f, A_R = -0.5f, B = 0.125f;

TEST(StemMix, SumsTheStemsAtTheirLevelsExactly) {
  Mix m;
  auto block = m.read(0, 2, 2048);
  for (std::size_t k = 0; k < 1024; ++k) {
    ASSERT_EQ(block[2 * k], A_L + B) << k;
    ASSERT_EQ(block[2 * k + 1], A_R + B) << k;
  }
  m.mix->find("a")->set_level(0.5f);
  m.mix->find("b")->muted = true;
  (void)m.read(1024, 2, 2048);  // the change is ramped across this block
  block = m.read(1024, 2, 2048);
  for (std::size_t k = 0; k < 1024; ++k) {
    ASSERT_EQ(block[2 * k], A_L * 0.5f) << k;
    ASSERT_EQ(block[2 * k + 1], A_R * 0.5f) << k;
  }
}

TEST(StemMix, ALevelChangeIsRampedAcrossTheNextBlock) {
  Mix m;
  (void)m.read(0, 2, 2048);
  m.mix->find("b")->muted = true;
  m.mix->find("a")->set_level(0.0f);
  auto block = m.read(1024, 2, 2048);
  for (std::size_t k = 1; k <= 1024; ++k) {
    const float g = 1.0f + static_cast<float>(k) * (-1.0f / 1024.0f);
    ASSERT_FLOAT_EQ(block[2 * (k - 1)], A_L * g + B * g) << k;
  }
  EXPECT_EQ(block[2046], 0.0f);
  // Silent at both ends: the next block does not touch the files, even one that has gone.
  fs::remove(m.t.path() / "a.pcm");
  block = m.read(2048, 2, 2048);
  EXPECT_EQ(block, std::vector<float>(2048, 0.0f));
}

TEST(StemMix, SoloMuteAndLayouts) {
  struct Case {
    const char* name;
    std::function<void(StemMix&)> set;
    std::size_t channels, samples;
    std::vector<float> first_frame;
  };
  const std::vector<Case> cases = {
      {"solo a", [](StemMix& x) { x.find("a")->solo = true; }, 2, 2048, {A_L, A_R}},
      {"solo and mute on one stem", [](StemMix& x) { x.find("a")->solo = true; x.find("a")->muted = true; }, 2, 2048, {0, 0}},
      {"two solos", [](StemMix& x) { x.find("a")->solo = true; x.find("b")->solo = true; }, 2, 2048, {A_L + B, A_R + B}},
      {"one channel: the mean of left and right", [](StemMix&) {}, 1, 1024, {(A_L + A_R) * 0.5f + B}},
      {"six channels: the first two carry the stems", [](StemMix&) {}, 6, 6144, {A_L + B, A_R + B, 0, 0, 0, 0}},
      {"levels clamped to 1.5 and to 0", [](StemMix& x) { x.find("a")->set_level(9); x.find("b")->set_level(-3); }, 2, 2048, {A_L * 1.5f, A_R * 1.5f}},
  };
  for (const auto& c : cases) {
    Mix m;
    c.set(*m.mix);
    auto block = m.read(0, c.channels, c.samples);  // the first block starts at the target
    for (std::size_t i = 0; i < c.first_frame.size(); ++i) EXPECT_EQ(block[i], c.first_frame[i]) << c.name << " " << i;
    const std::size_t last = c.samples - c.channels;
    for (std::size_t i = 0; i < c.first_frame.size(); ++i) EXPECT_EQ(block[last + i], c.first_frame[i]) << c.name;
  }
}

TEST(StemMix, TheSumIsLimitedToFullScale) {
  fixtures::TempDir t;
  auto a = stem_file(t, "a.pcm", 100, 32767, -32768);
  auto b = stem_file(t, "b.pcm", 100, 32767, -32768);
  auto m = StemMix::open({{"a", "a", {}, {}}, {"b", "b", {}, {}}}, {a, b}, 100);
  ASSERT_TRUE(m);
  std::vector<float> block(200);
  (*m)->read(0, 2, block);
  EXPECT_EQ(block[0], 1.0f);
  EXPECT_EQ(block[1], -1.0f);
}

TEST(StemMix, EdgesOfTheBlockAndOfTheStems) {
  Mix m(2000);
  // Channel count 0 or the mix switched off: the decoded block stays.
  EXPECT_EQ(m.read(0, 0, 8), std::vector<float>(8, 0.7f));
  m.mix->set_active(false);
  EXPECT_EQ(m.read(0, 2, 8), std::vector<float>(8, 0.7f));
  m.mix->set_active(true);
  // At or past the end: silence, not the decoded sound.
  EXPECT_EQ(m.read(2000, 2, 8), std::vector<float>(8, 0.0f));
  // 1,024 frames from 100 before the end: 100 frames of stems, then silence.
  auto block = m.read(1900, 2, 2048);
  EXPECT_EQ(block[198], A_L + B);
  EXPECT_EQ(block[200], 0.0f);
  EXPECT_EQ(block[2047], 0.0f);
  // An incomplete frame at the end of the block is silence.
  block = m.read(0, 2, 5);
  EXPECT_EQ(block[2], A_L + B);
  EXPECT_EQ(block[4], 0.0f);
}

TEST(StemMix, ATruncatedStemFallsSilentWhileTheOthersPlayOn) {
  Mix m(2000);
  (void)m.read(0, 2, 2048);
  fs::resize_file(m.t.path() / "a.pcm", 1500 * 4);
  auto block = m.read(1024, 2, 2048);  // needs frames 1024 … 2047 of a: cut at 1500
  EXPECT_EQ(block[0], B);
  EXPECT_EQ(block[1], B);
}

TEST(StemMix, OpeningFailsOnTheFirstMissingFile) {
  fixtures::TempDir t;
  auto a = stem_file(t, "a.pcm", 10, 0, 0);
  auto m = StemMix::open({{"a", "a", {}, {}}, {"b", "b", {}, {}}}, {a, t.path() / "b.pcm"}, 10);
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error(), "nie mogę otworzyć ścieżki " + (t.path() / "b.pcm").string() + ": No such file or directory");
}

TEST(StemMix, ControlsAsJson) {
  Mix m;
  m.mix->find("a")->set_level(0.1f);
  m.mix->find("b")->solo = true;
  auto v = m.mix->values();
  EXPECT_EQ(to_json(v[0]).dump(), R"({"id":"a","kind":"bass","parent":null,"hz":null,"level":0.1,"muted":false,"solo":false})");
  EXPECT_EQ(to_json(v[1]).dump(), R"({"id":"b","kind":"drums","parent":null,"hz":80,"level":1.0,"muted":false,"solo":true})");
  EXPECT_EQ(m.mix->max_lead()->count(), 0.1);
}

}  // namespace
}  // namespace nuvra::deconstruct
