/*
 * Checks where a scan puts the silence point of a track, which level gain it finds, and what of
 * this reaches the shared state and the cache. A scan carries the generation of the track it was
 * started for and publishes only while that generation is current. Cached results are found by
 * path and outlive a test, so each test uses a path of its own.
 */
#include <gtest/gtest.h>

#include <thread>

#include "audio/engine/engine_shared.h"
#include "audio/scan/silence_scan.h"
#include "wait.h"
#include "wav_fixture.h"

using namespace nuvra;
using namespace nuvra::audio;

namespace {
using fixtures::wait_until;
// One second of tone at 8 kHz, then two seconds of digital silence.
const std::string& tone_then_silence() {
  static std::string p = fixtures::write_wav("tone-silence.wav", 8000, 1, 24000, [](std::uint32_t i, std::uint16_t) {
    return i < 8000 ? 0.1f * static_cast<float>(std::sin(2 * M_PI * 440 * i / 8000.0)) + 0.05f : 0.0f;
  });
  return p;
}
}  // namespace

TEST(SilenceScan, PublishesTheSilencePointAndGainForTheLoadedTrack) {
  auto sh = std::make_shared<EngineShared>();
  sh->level_match = true;
  sh->track_generation = 7;
  start_scan(tone_then_silence(), sh, 7);
  ASSERT_TRUE(wait_until([&] { return sh->silence_frame.load() != 0; }));
  // 0.75 s at 8,000 Hz is 6,000 frames, which puts the point at 13,999, well inside the file's
  // 24,000 frames.
  EXPECT_EQ(sh->silence_frame.load(), 7999u + 6000u) << "last loud frame + 0.75 s";
  EXPECT_GT(sh->level_gain.load(), 1.0f) << "a quiet track is brought up";
  auto cached = ScanCache::instance().find(tone_then_silence());
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->silence_frame, 13999u);
}

TEST(SilenceScan, RememberedResultsApplyAtOnceButOnlyToTheirTrack) {
  ScanCache::instance().put("/remembered.flac", ScanResult{0.5f, 4410});
  struct Case {
    std::uint64_t generation_now;
    bool level_match;
    std::uint64_t silence;
    float gain;
  } cases[] = {{3, true, 4410, 0.5f}, {3, false, 4410, 1.0f}, {4, true, 0, 1.0f}};
  // The scan is started for generation 3. The second case gets the silence point but keeps its
  // gain of 1, and the third gets neither because generation 4 has taken over.
  for (const auto& c : cases) {
    auto sh = std::make_shared<EngineShared>();
    sh->level_gain.store(1.0f);
    sh->level_match = c.level_match;
    sh->track_generation = c.generation_now;
    start_scan("/remembered.flac", sh, 3);  // no thread: the answer is there before it returns
    EXPECT_EQ(sh->silence_frame.load(), c.silence);
    EXPECT_EQ(sh->level_gain.load(), c.gain);
  }
}

TEST(SilenceScan, UnopenableFilesAreRememberedWithoutAGain) {
  auto sh = std::make_shared<EngineShared>();
  // run_scan works on the calling thread, so the cache can be read right after it.
  run_scan("/nonexistent/gone.wav", sh, 0);
  auto cached = ScanCache::instance().find("/nonexistent/gone.wav");
  ASSERT_TRUE(cached);
  EXPECT_EQ(*cached, (ScanResult{std::nullopt, 0}));
}

TEST(SilenceScan, AScanOfAReplacedTrackLeavesNoTrace) {
  const std::string path = fixtures::write_tone("replaced.wav", 8000, 1, 1.0);
  auto sh = std::make_shared<EngineShared>();
  sh->track_generation = 2;  // the track changed before the scan began
  run_scan(path, sh, 1);
  EXPECT_FALSE(ScanCache::instance().find(path));
  EXPECT_EQ(sh->silence_frame.load(), 0u);
}
