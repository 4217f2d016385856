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
#include "private_server.h"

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

// The session's sound server, its default sink and the sink's rate.
struct Listening {
  std::shared_ptr<output::Host> host;
  std::string sink;
  std::uint32_t rate = 0;
};

// Fills `l`, or skips the test where there is no server to play to or no parec to listen with.
void listen_to_the_session(Listening& l) {
  l.host = output::make_pulse_host("Nuvra tests");
  l.sink = default_sink_name(*l.host);
  if (l.sink.empty()) GTEST_SKIP() << "no PulseAudio server answers";
  if (std::system("command -v parec >/dev/null 2>&1") != 0) GTEST_SKIP() << "parec is missing";
  l.rate = l.host->default_output()->default_config()->rate;
}

// Makes `engine` on `host` play a loud 1 kHz tone of `seconds` at 48 kHz, until its position has
// reached `from`.
void play_tone(const std::shared_ptr<output::Host>& host, const char* name, double seconds, double from,
               std::shared_ptr<Engine>& engine) {
  const std::string tone = fixtures::write_tone(name, 48000, 2, seconds, 1000, 0.5f);
  EngineOptions opt;
  opt.host = host;
  engine = *Engine::create(opt);
  ASSERT_TRUE(engine->load(tone));
  ASSERT_TRUE(engine->send(cmd::Play{}));
  ASSERT_TRUE(wait_until([&] { return engine->snapshot().position >= from; }));
}

// The sound server as the engine sees it, counting how often the engine asks for the default device.
class CountingHost : public output::Host {
 public:
  explicit CountingHost(std::shared_ptr<output::Host> inner) : inner_(std::move(inner)) {}
  std::unique_ptr<output::Device> default_output() override {
    ++lookups;
    return inner_->default_output();
  }
  std::atomic<int> lookups{0};

 private:
  std::shared_ptr<output::Host> inner_;
};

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
  EXPECT_LT(engine->snapshot().position, before + 3.0) << "the track went on where it was";
  // On a busy machine the recorder may start after the move's first moments: listen again, within
  // a generous bound, until the tone is there.
  Measured m2;
  for (int tries = 0; tries < 6 && !m2.found; ++tries)
    m2 = measure(record_monitor(second, second_rate, 1.5), second_rate, second_rate / 2);
  EXPECT_TRUE(m2.found) << "the tone never reached " << second;
  EXPECT_NEAR(m2.rms, 0.5 / std::sqrt(2.0), 0.03);
  EXPECT_NEAR(m2.crossings_per_second, 2000, 30);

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
// new position: the server's queue still holds what was written before the pause. A seek while
// playing must leave nothing of the old position queued either: a Pause right after it keeps the
// queue as it is, and the Play that follows plays what it holds.
TEST(PulsePath, SeeksAndStopPlayNothingOfTheOldPosition) {
  Listening l;
  listen_to_the_session(l);
  if (IsSkipped()) return;
  auto& [host, sink, rate] = l;

  // One second of silence, then a loud tone: the silence is where the seek and the Stop go.
  const std::uint32_t src_rate = 48000;
  const std::string path = fixtures::write_wav("silence-then-tone.wav", src_rate, 2, src_rate * 6,
                                               [&](std::uint32_t i, std::uint16_t) {
                                                 if (i < src_rate) return 0.0f;
                                                 return 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / src_rate));
                                               });
  struct Case {
    const char* name;
    AudioCommand command;  // sent in the tone, paused or just before the Pause
    bool while_playing;
    double lands_from, lands_to;  // where the position is once it has landed
  } cases[] = {{"seek while paused", cmd::Seek{0.2}, false, 0.19, 0.21},
               {"stop while paused", cmd::Stop{}, false, 0.0, 0.0},
               // The queue the server asks for after the seek is counted as played at once.
               {"seek while playing, then pause", cmd::Seek{0.2}, true, 0.19, 0.5}};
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
    if (c.while_playing) {
      ASSERT_TRUE(engine->send(std::move(c.command)));
    }
    ASSERT_TRUE(engine->send(cmd::Pause{}));
    // Paused: the sink goes quiet. Everything from here on must stay quiet.
    ASSERT_TRUE(wait_until([&] { return !sh.playing.load() && rec.quiet_tail(rate / 10, 0.01f); }));
    const std::size_t paused_at = rec.frames();

    if (!c.while_playing) {
      ASSERT_TRUE(engine->send(std::move(c.command)));
    }
    ASSERT_TRUE(wait_until([&] {
      const auto s = engine->snapshot();
      return s.position >= c.lands_from && s.position <= c.lands_to;
    })) << "at " << engine->snapshot().position;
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
  std::shared_ptr<Engine> engine;
  ASSERT_NO_FATAL_FAILURE(play_tone(host, "dropout-tone.wav", 8.0, 0.3, engine));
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

// The end of a track is heard whole: what the sound server still holds when the track has ended
// plays out before the stream is stopped or closed for the next track.
TEST(PulsePath, TheEndOfATrackIsHeardWhole) {
  Listening l;
  listen_to_the_session(l);
  if (IsSkipped()) return;
  auto& [host, sink, rate] = l;

  // 2.8 s of a quiet tone, then the marker that ends the track: 0.2 s of a loud 1,320 Hz tone.
  constexpr std::uint32_t src = 48000;
  const std::string track = fixtures::write_wav("marker-at-the-end.wav", src, 2, src * 3, [](std::uint32_t i, std::uint16_t) {
    const double t = static_cast<double>(i) / src;
    if (i < src * 28 / 10) return 0.1f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * t));
    return 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 1320.0 * t));
  });
  const std::string next = fixtures::write_wav("next-is-silent.wav", src, 2, src, [](std::uint32_t, std::uint16_t) { return 0.0f; });
  struct Case {
    const char* name;
    bool stop_first;
  } cases[] = {{"Stop, then the next track, as the main window does", true}, {"the next track at once", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineOptions opt;
    opt.host = host;
    auto engine = *Engine::create(opt);
    ASSERT_TRUE(engine->load(track));
    MonitorRecorder rec(sink, rate);
    ASSERT_TRUE(rec.ok());
    ASSERT_TRUE(engine->send(cmd::Play{}));
    ASSERT_TRUE(wait_until([&] { return engine->snapshot().finished; }));
    if (c.stop_first) {
      ASSERT_TRUE(engine->send(cmd::Stop{}));
    }
    ASSERT_TRUE(engine->load(next));
    const std::size_t mark = rec.frames();
    ASSERT_TRUE(wait_until([&] { return rec.frames() >= mark + rate / 2; }));
    rec.finish();

    // The marker's span at the sink: from its first loud frame to its last (the quiet tone never
    // comes near the threshold).
    const auto left = rec.left_range(0, rec.frames());
    std::size_t first = left.size(), last = 0;
    for (std::size_t i = 0; i < left.size(); ++i)
      if (std::fabs(left[i]) > 0.3f) {
        first = std::min(first, i);
        last = i;
      }
    ASSERT_LT(first, left.size()) << "the marker never reached " << sink;
    const std::size_t span = last - first + 1;
    EXPECT_GE(span, rate * 195 / 1000) << "heard " << span * 1000.0 / rate << " ms of the 200 ms marker";
    EXPECT_LE(span, rate * 205 / 1000) << "the marker was heard longer than it is";
  }
}

// The main window's road from one track to the next, Stop, Load and Play once the engine reports
// the end, while a recorder at the server's default latency holds the sink's monitor (which makes
// the server keep up to two seconds queued): the next track's first sample follows the old one's
// last at the sink, whether the two share a format or not.
TEST(PulsePath, TheNextTrackFollowsWithoutAGapWhileARecorderHoldsTheMonitor) {
  Listening l;
  listen_to_the_session(l);
  if (IsSkipped()) return;
  auto& [host, sink, rate] = l;
  const std::string first = fixtures::write_tone("join-first.wav", 48000, 2, 1.0, 440, 0.5f);
  struct Case {
    const char* name;
    std::string next;
  } cases[] = {
      {"the same format", fixtures::write_tone("join-same.wav", 48000, 2, 1.0, 660, 0.5f)},
      {"another rate and channel count", fixtures::write_tone("join-other.wav", 44100, 1, 1.0, 660, 0.5f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineOptions opt;
    opt.host = host;
    auto engine = *Engine::create(opt);
    ASSERT_TRUE(engine->load(first));
    MonitorRecorder rec(sink, rate, 0);
    ASSERT_TRUE(rec.ok());
    ASSERT_TRUE(engine->send(cmd::Play{}));
    ASSERT_TRUE(wait_until([&] { return engine->snapshot().finished; }));
    ASSERT_TRUE(engine->send(cmd::Stop{}));
    ASSERT_TRUE(engine->load(c.next));
    ASSERT_TRUE(engine->send(cmd::Play{}));
    ASSERT_TRUE(wait_until([&] { return engine->snapshot().finished; }));
    // Both tones have reached the recorder once it has heard a stretch of silence after them.
    ASSERT_TRUE(wait_until([&] { return rec.loud_since(0, 0.3f) > rate && rec.quiet_tail(rate / 5, 0.01f); }, 30));
    rec.finish();

    // The longest quiet run between the first tone's start and the second tone's end (a sine at
    // half scale is near zero for a frame at most at its crossings).
    const auto left = rec.left_range(0, rec.frames());
    std::size_t start = 0, end = left.size();
    while (start < end && std::fabs(left[start]) < 0.3f) ++start;
    while (end > start && std::fabs(left[end - 1]) < 0.3f) --end;
    std::size_t run = 0, longest = 0;
    for (std::size_t i = start; i < end; ++i) {
      run = std::fabs(left[i]) < 0.01f ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    EXPECT_GE(end - start, rate * 19 / 10) << "both tones are heard whole";
    EXPECT_LE(longest, rate * 50 / 1000) << "silence between the tracks: " << longest * 1000.0 / rate << " ms";
  }
}

// The sound server goes away during playback and comes back: the track plays again where it was,
// on a new stream, without another Load.
TEST(PulsePath, PlaybackComesBackWhereItWasAfterTheSoundServerRestarts) {
  if (std::system("command -v pulseaudio >/dev/null 2>&1 && command -v parec >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "pulseaudio or parec is missing";
  nuvra::testing::PrivateSoundServer server;
  ASSERT_TRUE(server.start()) << "the private sound server did not start; see " << server.log_path();
  nuvra::testing::ServerAddress address(server.address());
  auto host = std::make_shared<CountingHost>(output::make_pulse_host("Nuvra tests"));
  ASSERT_EQ(default_sink_name(*host), "nuvra_a");

  std::shared_ptr<Engine> engine;
  ASSERT_NO_FATAL_FAILURE(play_tone(host, "restart-tone.wav", 30.0, 1.0, engine));

  const auto errors = engine->snapshot().underruns;
  const double before = engine->snapshot().position;
  server.kill_now();
  // The stream's failure is seen, and the engine looks for a device while there is no server.
  ASSERT_TRUE(wait_until([&] { return engine->snapshot().underruns > errors; }));
  const int looked = host->lookups.load();
  ASSERT_TRUE(wait_until([&] { return host->lookups.load() >= looked + 2; }));
  ASSERT_TRUE(server.start()) << "the private sound server did not start again; see " << server.log_path();

  MonitorRecorder rec("nuvra_a", 48000);
  ASSERT_TRUE(rec.ok());
  EXPECT_TRUE(wait_until([&] { return rec.loud_since(0, 0.1f) > 48000 / 2; }, 30))
      << "no sound at the sink after the server came back";
  const double resumed = static_cast<double>(engine->shared()->base_frame.load()) / 48000;
  EXPECT_GE(resumed, before) << "the track started over";
  EXPECT_LT(resumed, before + 1.0) << "the track jumped ahead";
  EXPECT_TRUE(engine->snapshot().playing);
  ASSERT_TRUE(engine->send(cmd::Pause{}));
}
