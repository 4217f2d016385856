// The real audio path: the engine plays a generated tone through PulseAudio to a null sink, the
// sink's monitor is recorded with parec and measured. Skipped when no sound server answers (the
// test script starts one with the null sinks nuvra_a and nuvra_b).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>

#include "audio/engine/engine.h"
#include "audio/output/pulse_host.h"
#include "../audio/wait.h"
#include "../audio/wav_fixture.h"
#include "monitor_recorder.h"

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
using nuvra::testing::MonitorRecorder;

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

// A paused track must stay silent through a seek or a Stop, and the next Play must start with the
// new position: the server's queue still holds what was written before the pause.
TEST(PulsePath, PausedSeekAndStopPlayNothingOfTheOldPosition) {
  auto host = output::make_pulse_host("Nuvra tests");
  const std::string sink = default_sink_name(*host);
  if (sink.empty()) GTEST_SKIP() << "no PulseAudio server answers";
  if (std::system("command -v parec >/dev/null 2>&1") != 0) GTEST_SKIP() << "parec is missing";
  const std::uint32_t rate = host->default_output()->default_config()->rate;

  // One second of silence, then a loud tone: the silence is where the seek and the Stop go.
  const std::uint32_t src_rate = 48000;
  const std::string path = fixtures::write_wav("silence-then-tone.wav", src_rate, 2, src_rate * 6,
                                               [&](std::uint32_t i, std::uint16_t) {
                                                 if (i < src_rate) return 0.0f;
                                                 return 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / src_rate));
                                               });
  struct Case {
    const char* name;
    AudioCommand command;  // sent while paused in the tone
  } cases[] = {{"seek while paused", cmd::Seek{0.2}}, {"stop while paused", cmd::Stop{}}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineOptions opt;
    opt.host = host;
    auto engine = *Engine::create(opt);
    auto& sh = *engine->shared();
    ASSERT_TRUE(engine->load(path));
    ASSERT_TRUE(engine->send(cmd::Seek{2.0}));
    ASSERT_TRUE(engine->send(cmd::Play{}));
    ASSERT_TRUE(wait_until([&] { return engine->snapshot().position >= 2.3; }));

    MonitorRecorder rec(sink, rate);
    ASSERT_TRUE(rec.ok());
    // The recording hears the tone first, so it does listen to what the engine plays.
    ASSERT_TRUE(wait_until([&] { return rec.loud_since(0, 0.05f) > rate / 10; })) << "the tone never reached " << sink;
    ASSERT_TRUE(engine->send(cmd::Pause{}));
    // Paused: the sink goes quiet. Everything from here on must stay quiet.
    ASSERT_TRUE(wait_until([&] { return !sh.playing.load() && rec.quiet_tail(rate / 10, 0.01f); }));
    const std::size_t paused_at = rec.frames();

    ASSERT_TRUE(engine->send(std::move(c.command)));
    ASSERT_TRUE(wait_until([&] {
      const auto s = engine->snapshot();
      return (s.position > 0.19 && s.position < 0.21) || s.position == 0.0;
    }));
    std::size_t mark = rec.frames();
    ASSERT_TRUE(wait_until([&] { return rec.frames() >= mark + rate * 3 / 10; }));
    ASSERT_TRUE(engine->send(cmd::Play{}));
    ASSERT_TRUE(wait_until([&] { return engine->snapshot().position >= 0.6; }));
    mark = rec.frames();
    ASSERT_TRUE(wait_until([&] { return rec.frames() >= mark + rate * 3 / 10; }));
    rec.finish();
    EXPECT_LE(rec.loud_since(paused_at, 0.05f), rate / 1000)
        << "frames of the old position were heard after the pause";
    ASSERT_TRUE(engine->send(cmd::Pause{}));
  }
}

// A dropout at the sound server (our process held up for longer than the server's queue lasts)
// is counted, although every period the server asked for was filled.
TEST(PulsePath, DropoutsAtTheServerAreCounted) {
  auto host = output::make_pulse_host("Nuvra tests");
  if (default_sink_name(*host).empty()) GTEST_SKIP() << "no PulseAudio server answers";
  const std::string tone = fixtures::write_tone("dropout-tone.wav", 48000, 2, 8.0, 1000, 0.5f);
  EngineOptions opt;
  opt.host = host;
  auto engine = *Engine::create(opt);
  ASSERT_TRUE(engine->load(tone));
  ASSERT_TRUE(engine->send(cmd::Play{}));
  ASSERT_TRUE(wait_until([&] { return engine->snapshot().position >= 0.3; }));
  const auto before = engine->snapshot().underruns;

  // A child holds this whole process up for 0.6 s, far longer than the server's queue.
  const pid_t me = getpid();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    kill(me, SIGSTOP);
    const timespec held{0, 600'000'000};
    nanosleep(&held, nullptr);
    kill(me, SIGCONT);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(wait_until([&] { return engine->snapshot().underruns > before; }))
      << "the dropout was not counted";
  ASSERT_TRUE(engine->send(cmd::Pause{}));
}
