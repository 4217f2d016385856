// A track of a 100 Hz and a 5 kHz tone, separated by the test add-on into bands, plays through
// the stem mix to the session's null sink; the sink's monitor shows what muting a stem and moving
// a level do to each tone, and how soon. Skipped when no sound server answers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "../audio_pulse/monitor_recorder.h"
#include "audio/engine/engine.h"
#include "audio/output/pulse_host.h"
#include "deconstruct_harness.h"

namespace nuvra::deconstruct {
namespace {

using nuvra::testing::eventually;
using nuvra::testing::MonitorRecorder;

constexpr std::uint32_t kRate = 48000;  // the rate of the session's default sink

// The level of one tone in `x` in dB below full scale (a Hann window, then Goertzel).
double tone_db(const std::vector<float>& x, double hz) {
  const double w = 2 * std::numbers::pi * hz / kRate;
  const double coeff = 2 * std::cos(w);
  double s1 = 0, s2 = 0, gain = 0;
  const std::size_t n = x.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double win = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1));
    gain += win;
    const double s = x[i] * win + coeff * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double re = s1 - s2 * std::cos(w), im = s2 * std::sin(w);
  const double amplitude = 2 * std::sqrt(re * re + im * im) / gain;
  return 20 * std::log10(std::max(amplitude, 1e-12));
}

// The longest run of frames in [from, to) that are all near zero: a dropout in a tone.
std::size_t longest_silence(const std::vector<float>& x) {
  std::size_t run = 0, longest = 0;
  for (float v : x) {
    run = std::fabs(v) < 0.01f ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

class StemsOnTheSink : public nuvra::testing::DeconstructHarness {
 protected:
  StemsOnTheSink() { platform::ignore_sigpipe(); }
  void TearDown() override {
    if (engine) (void)engine->send(audio::cmd::Stop{});
  }
  // Waits until the recording holds `frames` more frames than now; the index where they begin.
  std::size_t listen(MonitorRecorder& rec, double seconds) {
    const std::size_t from = rec.frames();
    EXPECT_TRUE(eventually([&] { return rec.frames() >= from + static_cast<std::size_t>(seconds * kRate); }));
    return from;
  }
  std::shared_ptr<audio::Engine> engine;
};

TEST_F(StemsOnTheSink, MutingTheLowStemSilencesItsToneAndALevelActsWithinWhatIsQueued) {
  auto host = audio::output::make_pulse_host("Nuvra tests");
  auto sink = host->default_output();
  if (!sink || !sink->name() || *sink->name() != "nuvra_a") GTEST_SKIP() << "no test session's sound server";
  if (std::system("command -v parec >/dev/null 2>&1") != 0) GTEST_SKIP() << "parec is missing";

  install_addon();
  const auto track = queue_tone({{100, 0.4}, {5000, 0.4}}, 30.0, kRate);
  audio::EngineOptions options;
  options.host = host;
  auto created = audio::Engine::create(options);
  ASSERT_TRUE(created) << created.error();
  engine = *created;
  app.manage(engine);
  auto loaded = engine->load(track);
  ASSERT_TRUE(loaded) << loaded.error();
  ASSERT_TRUE(engine->send(audio::cmd::Play{}));

  // The separation ends with the stems installed for the track that plays.
  ASSERT_TRUE(request({{"op", "analyze"}}).ok);
  ASSERT_TRUE(wait_job_end());
  auto s = status();
  ASSERT_EQ(s["job"]["phase"], "done") << s.dump();
  ASSERT_EQ(s["mix"]["using"], true) << s.dump();
  std::vector<std::string> ids;
  for (const auto& stem : s["mix"]["stems"]) ids.push_back(stem["id"]);
  ASSERT_EQ(ids, (std::vector<std::string>{"bass", "other", "vocals"}));

  MonitorRecorder rec("nuvra_a", kRate);
  ASSERT_TRUE(rec.ok());
  listen(rec, 1.0);  // past the cross-fade into the stems
  const auto before_at = listen(rec, 1.0);
  const auto before = rec.left_range(before_at, before_at + kRate);
  const double low_before = tone_db(before, 100), high_before = tone_db(before, 5000);
  // Both tones come through the stems at their level (0.4 is −8 dB).
  EXPECT_NEAR(low_before, -7.96, 0.5);
  EXPECT_NEAR(high_before, -7.96, 0.5);

  ASSERT_TRUE(request({{"op", "set_stem"}, {"id", "bass"}, {"muted", true}}).ok);
  listen(rec, 0.6);
  const auto muted_at = listen(rec, 1.0);
  const auto muted = rec.left_range(muted_at, muted_at + kRate);
  EXPECT_GE(low_before - tone_db(muted, 100), 40.0) << "100 Hz after the mute: " << tone_db(muted, 100) << " dB";
  EXPECT_NEAR(tone_db(muted, 5000), high_before, 0.5);

  // Half the level of the high stem (−6 dB): the first 10 ms whose 5 kHz level is 3 dB down
  // comes within what lies queued between the mixer and the monitor (the decoder's lead, at most
  // a tenth of a second while stems play, and the sound server's buffer of four 50 ms periods,
  // with one period to spare), and the tone never breaks.
  const std::size_t window = kRate / 100;
  const auto underruns = engine->snapshot().underruns;
  const std::size_t asked_at = rec.frames();
  ASSERT_TRUE(request({{"op", "set_stem"}, {"id", "vocals"}, {"level", 0.5}}).ok);
  listen(rec, 1.0);
  const auto after = rec.left_range(asked_at, asked_at + kRate);
  std::optional<std::size_t> acted;
  for (std::size_t at = 0; at + window <= after.size(); at += window / 2) {
    std::vector<float> part(after.begin() + at, after.begin() + at + window);
    if (tone_db(part, 5000) < high_before - 3) {
      acted = at;
      break;
    }
  }
  ASSERT_TRUE(acted) << "the level never changed";
  std::printf("the level changed %zu ms after the request\n", *acted * 1000 / kRate);
  EXPECT_LE(*acted, kRate * 35 / 100) << "the level changed " << *acted * 1000 / kRate << " ms after the request";
  const std::vector<float> settled(after.end() - kRate / 4, after.end());
  EXPECT_NEAR(tone_db(settled, 5000), high_before - 6.02, 0.5);
  EXPECT_LE(longest_silence(after), 3u) << "a dropout while the level changed";
  EXPECT_EQ(engine->snapshot().underruns, underruns);
}

}  // namespace
}  // namespace nuvra::deconstruct
