// The real audio path: the engine plays a generated tone through PulseAudio to a null sink, the
// sink's monitor is recorded with parec and measured. Skipped when no sound server answers (the
// test script starts one with the null sinks nuvra_a and nuvra_b).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <thread>

#include "audio/engine/engine.h"
#include "audio/output/pulse_host.h"
#include "wait.h"
#include "wav_fixture.h"

using namespace nuvra;
using namespace nuvra::audio;

namespace {

// Records `seconds` of the monitor of `sink` as interleaved stereo floats at `rate`. parec is
// stopped by closing its pipe once enough was read (a kill would lose what it buffered).
std::vector<float> record_monitor(const std::string& sink, std::uint32_t rate, double seconds) {
  const std::string cmd = "timeout 30 parec -d " + sink +
                          ".monitor --raw --format=float32le --channels=2 --latency-msec=20 --rate=" +
                          std::to_string(rate) + " 2>/dev/null";
  const std::size_t wanted = static_cast<std::size_t>(seconds * rate) * 2;
  std::vector<float> out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  float buf[4096];
  std::size_t n;
  while (out.size() < wanted && (n = std::fread(buf, sizeof(float), 4096, p)) > 0)
    out.insert(out.end(), buf, buf + n);
  pclose(p);
  return out;
}

struct Measured {
  double rms = 0;
  std::size_t longest_gap = 0;  // frames in a row near zero inside the tone
  std::size_t gap_end = 0;      // frames from the tone's start to the end of that run
  double crossings_per_second = 0;
  bool found = false;
};

// Measures the left channel from the first loud frame on, over `frames` frames.
Measured measure(const std::vector<float>& rec, std::uint32_t rate, std::size_t frames) {
  Measured m;
  std::size_t start = 0;
  while (start * 2 < rec.size() && std::fabs(rec[start * 2]) < 0.1f) ++start;
  if ((start + frames) * 2 > rec.size()) return m;
  m.found = true;
  double sq = 0;
  std::size_t run = 0, crossings = 0;
  for (std::size_t i = start; i < start + frames; ++i) {
    const float v = rec[i * 2];
    sq += double(v) * v;
    run = std::fabs(v) < 0.01f ? run + 1 : 0;
    if (run > m.longest_gap) {
      m.longest_gap = run;
      m.gap_end = i - start;
    }
    if (i > start && (rec[(i - 1) * 2] < 0) != (v < 0)) ++crossings;
  }
  m.rms = std::sqrt(sq / frames);
  m.crossings_per_second = crossings * double(rate) / frames;
  return m;
}

using fixtures::wait_until;

std::string default_sink_name(output::Host& host) {
  auto d = host.default_output();
  if (!d) return {};
  auto n = d->name();
  return n ? *n : std::string();
}

}  // namespace

// One test: both phases switch the server's default sink, so they must not run side by side.
TEST(PulsePath, PlaysToneWithoutGapsAndFollowsTheDefaultSink) {
  auto host = output::make_pulse_host("Nuvra tests");
  const std::string first = default_sink_name(*host);
  if (first.empty()) GTEST_SKIP() << "no PulseAudio server answers";
  if (std::system("command -v parec >/dev/null 2>&1") != 0) GTEST_SKIP() << "parec is missing";

  const std::string tone = fixtures::write_tone("pulse-tone.wav", 48000, 2, 8.0, 1000, 0.5f);
  EngineOptions opt;
  opt.host = host;
  auto engine = *Engine::create(opt);
  auto info = engine->load(tone);
  ASSERT_TRUE(info) << info.error();
  ASSERT_TRUE(engine->send(cmd::Play{}));

  // Phase 1: what reaches the sink is the tone at its level, without dropouts.
  auto on_first = record_monitor(first, 48000, 2.0);
  auto m = measure(on_first, 48000, 48000);
  ASSERT_TRUE(m.found) << "the tone never reached " << first << " (" << on_first.size() << " samples)";
  EXPECT_NEAR(m.rms, 0.5 / std::sqrt(2.0), 0.02);
  EXPECT_LE(m.longest_gap, 3u) << "a dropout in the played tone; engine underruns: "
                               << engine->snapshot().underruns << ", ending at frame " << m.gap_end;
  EXPECT_NEAR(m.crossings_per_second, 2000, 20);

  // Phase 2: a new default sink takes the track over at about the same position.
  const std::string second = first == "nuvra_b" ? "nuvra_a" : "nuvra_b";
  if (std::system(("pactl set-default-sink " + second + " >/dev/null 2>&1").c_str()) != 0) {
    GTEST_SKIP() << "no second sink to move to";
  }
  const double before = engine->snapshot().position;
  auto d = host->default_output();
  ASSERT_TRUE(d);
  const std::uint32_t second_rate = d->default_config()->rate;
  EXPECT_TRUE(wait_until([&] {
    auto s = engine->snapshot();
    return s.sample_rate == second_rate && s.playing && s.position > before;
  })) << "the engine did not move to " << second;
  auto on_second = record_monitor(second, second_rate, 1.5);
  auto m2 = measure(on_second, second_rate, second_rate / 2);
  EXPECT_TRUE(m2.found) << "the tone never reached " << second;
  EXPECT_NEAR(m2.rms, 0.5 / std::sqrt(2.0), 0.03);
  EXPECT_NEAR(m2.crossings_per_second, 2000, 30);
  EXPECT_LT(engine->snapshot().position, before + 3.0) << "the track went on where it was";

  std::system(("pactl set-default-sink " + first + " >/dev/null 2>&1").c_str());
}

TEST(PulsePath, LoopbackCapturesWhatTheSinkPlays) {
  auto host = output::make_pulse_host("Nuvra tests");
  if (default_sink_name(*host).empty()) GTEST_SKIP() << "no PulseAudio server answers";
  EngineOptions opt;
  opt.host = host;
  auto engine = *Engine::create(opt);
  auto r = engine->listen();
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(engine->shared()->listening.load());
  EXPECT_GT(engine->shared()->sample_rate.load(), 0u);
  // A null sink's monitor delivers (silent) frames steadily.
  const auto start = engine->shared()->analysis_pos.load();
  EXPECT_TRUE(wait_until([&] { return engine->shared()->analysis_pos.load() > start + 4800; }));
  engine->unlisten();
  EXPECT_FALSE(engine->shared()->listening.load());
}
