#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <fstream>
#include <iterator>
#include <thread>

#include "audio/engine/engine.h"
#include "audio/output/fake_host.h"
#include "../audio_decode/fixtures.h"
#include "../audio_decode/http_server.h"
#include "wait.h"
#include "wav_fixture.h"

using namespace nuvra;
using namespace nuvra::audio;
using output::FakeHost;
using output::SampleFormat;

namespace {

// Waits for a condition the engine's threads bring about, pumping device periods meanwhile. The
// bound only keeps a broken engine from hanging the run.
bool eventually(FakeHost& host, const std::function<bool()>& done, std::size_t frames = 256) {
  return fixtures::wait_until(done, 20, [&] {
    if (frames) host.pump(frames);
  });
}

struct EngineRig {
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  std::shared_ptr<Engine> engine;
  std::atomic<int> decoders_running{0};

  explicit EngineRig(EngineOptions opt = {}) {
    host->add_device("a", FakeHost::server_device("nuvra_a", 48000));
    host->add_device("b", FakeHost::server_device("nuvra_b", 44100));
    host->set_default("a");
    opt.host = host;
    opt.device_watch = std::chrono::milliseconds(10);
    if (!opt.start_decoder)
      opt.start_decoder = [this](std::function<void()> body) -> Result<std::thread> {
        ++decoders_running;
        return std::thread([this, body = std::move(body)] {
          body();
          --decoders_running;
        });
      };
    auto e = Engine::create(opt);
    EXPECT_TRUE(e) << (e ? "" : e.error());
    engine = *e;
  }
  EngineShared& sh() { return *engine->shared(); }
  std::optional<FakeHost::StreamInfo> output_stream() {
    for (auto& s : host->streams())
      if (!s.loopback) return s;
    return std::nullopt;
  }
  void send(AudioCommand c) { ASSERT_TRUE(engine->send(std::move(c))); }
};

const std::string& tone48() {
  static std::string p = fixtures::write_tone("tone48.wav", 48000, 2, 2.0);
  return p;
}

}  // namespace

TEST(Engine, TransportWithoutATrackChangesOnlyFlags) {
  EngineRig rig;
  auto s = rig.engine->snapshot();
  EXPECT_EQ(s.position, 0);
  EXPECT_EQ(s.duration, 0);
  EXPECT_FALSE(s.playing);
  EXPECT_EQ(s.sample_rate, 0u);
  EXPECT_FALSE(s.transparent);
  rig.sh().analysis[5].store(0.5f);
  rig.send(cmd::Play{});
  rig.send(cmd::Seek{3.0});
  rig.send(cmd::Stop{});
  EXPECT_TRUE(eventually(*rig.host, [&] { return rig.sh().analysis[5].load() == 0.0f; }, 0));
  EXPECT_FALSE(rig.sh().playing.load()) << "Play without a track leaves playing off";
  EXPECT_EQ(rig.host->outputs_built(), 0);
}

TEST(Engine, LoadPlayPauseAndThePlayedSamples) {
  EngineRig rig;
  auto info = rig.engine->load(tone48());
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->sample_rate, 48000u);
  EXPECT_EQ(info->channels, 2);
  EXPECT_EQ(info->total_frames, 96000u);
  auto st = rig.output_stream();
  ASSERT_TRUE(st);
  EXPECT_EQ(st->device, "a");
  EXPECT_FALSE(st->running) << "a loaded track waits for Play";
  EXPECT_EQ(st->params.format, SampleFormat::F32);
  EXPECT_EQ(st->params.buffer_frames, 2400u);
  EXPECT_TRUE(rig.engine->snapshot().transparent);
  EXPECT_EQ(rig.engine->snapshot().duration, 2.0);

  rig.send(cmd::Play{});
  ASSERT_TRUE(eventually(*rig.host, [&] { return rig.sh().playing.load() && rig.output_stream()->running; }, 0));
  auto out = rig.host->pump(480);
  ASSERT_EQ(out.size(), 960u);
  for (std::size_t i = 0; i < 480; ++i) {
    const float expected = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / 48000));
    ASSERT_NEAR(out[2 * i], expected, 1e-6) << i;
    ASSERT_NEAR(out[2 * i + 1], expected, 1e-6) << i;
  }
  EXPECT_NEAR(rig.engine->snapshot().position, 0.01, 1e-9);
  EXPECT_EQ(rig.sh().underruns.load(), 0u);

  rig.send(cmd::Pause{});
  ASSERT_TRUE(eventually(*rig.host, [&] { return !rig.output_stream()->running; }, 0));
  EXPECT_FALSE(rig.sh().playing.load());
}

TEST(Engine, TheMoodHoldsWhilePausedAndMovesAgainOnPlay) {
  EngineRig rig;
  // Loud white noise scores as lively, so the mood climbs with every tick while it plays.
  std::uint32_t seed = 1;
  const auto noise = fixtures::write_wav("noise48.wav", 48000, 2, 8 * 48000, [&](std::uint32_t, std::uint16_t) {
    seed = seed * 1664525u + 1013904223u;
    return 0.8f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
  });
  ASSERT_TRUE(rig.engine->load(noise));
  rig.send(cmd::Play{});
  ASSERT_TRUE(eventually(*rig.host, [&] { return rig.engine->mood() != 0.0f; }));
  rig.send(cmd::Pause{});
  ASSERT_TRUE(eventually(*rig.host, [&] { return !rig.sh().playing.load(); }, 0));
  const float held = rig.engine->mood();
  // Resting while paused, the mood thread must still wake for the Play that ends the pause.
  rig.send(cmd::Play{});
  EXPECT_TRUE(eventually(*rig.host, [&] { return rig.engine->mood() != held; }));
}

TEST(Engine, TrackPlaysToItsEndAndFinishes) {
  EngineRig rig;
  std::atomic<int> told{0};
  rig.engine->on_track_end([&] { ++told; });
  auto path = fixtures::write_tone("short.wav", 48000, 2, 0.1);
  ASSERT_TRUE(rig.engine->load(path));
  rig.send(cmd::Play{});
  ASSERT_TRUE(eventually(*rig.host, [&] { return rig.sh().finished.load(); }, 1024));
  EXPECT_FALSE(rig.sh().playing.load());
  EXPECT_EQ(rig.sh().played_frames.load(), 4800u);
  EXPECT_EQ(rig.sh().underruns.load(), 0u);
  // The end is told once, although the flag stays up until the next seek.
  EXPECT_TRUE(eventually(*rig.host, [&] { return told.load() == 1; }, 0));
  // Play again after the end: the flag is cleared, the position stays at the end until a seek.
  rig.send(cmd::Seek{0.0});
  ASSERT_TRUE(eventually(*rig.host, [&] { return !rig.sh().finished.load() && rig.sh().played_frames == 0; }));
  rig.send(cmd::Play{});
  ASSERT_TRUE(eventually(*rig.host, [&] { return rig.sh().finished.load(); }, 1024));
  EXPECT_TRUE(eventually(*rig.host, [&] { return told.load() == 2; }, 0));
  rig.engine->on_track_end({});
}

TEST(Engine, SeeksAreLimitedToTheTrackAndKeepThePauseState) {
  // Waits far beyond the test's pumping: each seek completes through the device callback, which
  // this test drives, never through a time-out (a busy machine must not change the outcome).
  EngineOptions opt;
  opt.seek_confirm = std::chrono::seconds(30);
  opt.seek_ack_wait = std::chrono::seconds(30);
  EngineRig rig(opt);
  ASSERT_TRUE(rig.engine->load(tone48()));
  struct Case {
    double seconds;
    std::uint64_t frame;
  } cases[] = {{1.5, 72000}, {-5, 0}, {NAN, 0}, {100, 96000}};
  for (const auto& c : cases) {
    rig.send(cmd::Seek{c.seconds});
    ASSERT_TRUE(eventually(*rig.host, [&] {
      return rig.sh().base_frame.load() == c.frame && rig.sh().seek_ack == rig.sh().seek_generation &&
             !rig.output_stream()->running;
    })) << c.seconds;
    EXPECT_FALSE(rig.sh().playing.load());
  }
  // From the end Play would finish at once; play a long track from the top instead. The wait pumps
  // small periods for at most its bound, far less than that track: a busy machine that delays the
  // seek cannot let the track play out before the seek lands.
  static const std::string long_tone = fixtures::write_tone("tone48-long.wav", 48000, 2, 30.0);
  ASSERT_TRUE(rig.engine->load(long_tone));
  rig.send(cmd::Play{});
  rig.send(cmd::Seek{0.5});
  ASSERT_TRUE(eventually(*rig.host, [&] { return rig.sh().base_frame.load() == 24000; }, 16));
  EXPECT_TRUE(rig.output_stream()->running) << "a seek while playing keeps the stream running";
  EXPECT_TRUE(rig.sh().playing.load());
}

TEST(Engine, FollowsTheDefaultDeviceAtTheSamePosition) {
  EngineRig rig;
  std::atomic<int> told{0};
  rig.engine->on_moved([&] { ++told; });
  ASSERT_TRUE(rig.engine->load(tone48()));
  rig.send(cmd::Play{});
  ASSERT_TRUE(eventually(*rig.host, [&] { return rig.sh().played_frames.load() >= 24000; }, 2400));
  const double before = rig.engine->snapshot().position;

  rig.host->set_default("b");
  ASSERT_TRUE(eventually(*rig.host, [&] {
    auto s = rig.output_stream();
    return s && s->device == "b" && rig.sh().playing.load() && rig.sh().base_frame.load() > 0;
  }, 0));
  auto s = rig.engine->snapshot();
  EXPECT_EQ(s.sample_rate, 44100u);
  EXPECT_EQ(s.source_rate, 48000u);
  EXPECT_FALSE(s.transparent) << "played through the rate converter";
  EXPECT_NEAR(s.position, before, 0.06);
  EXPECT_TRUE(s.playing);
  EXPECT_EQ(rig.host->streams().size(), 1u) << "the old stream is gone";
  // Windows that stopped reading while the track moved hear that it did.
  EXPECT_TRUE(eventually(*rig.host, [&] { return told.load() == 1; }, 0));
  rig.engine->on_moved({});
}

TEST(Engine, StreamErrorReopensOnTheSameDeviceButNotAfterTheEnd) {
  EngineRig rig;
  ASSERT_TRUE(rig.engine->load(tone48()));
  const int built = rig.host->outputs_built();
  rig.host->fail_streams(output::StreamErrorKind::DeviceGone, "odłączone");
  ASSERT_TRUE(eventually(*rig.host, [&] {
    return rig.host->outputs_built() == built + 1 && !rig.output_stream()->running;
  }));
  EXPECT_EQ(rig.output_stream()->device, "a");
  EXPECT_FALSE(rig.output_stream()->running) << "a paused track stays paused";

  // A track that has ended is not moved.
  rig.sh().finished = true;
  rig.host->set_default("b");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(rig.output_stream()->device, "a");
}

TEST(Engine, LoadFailuresLeaveNoOutputAndNoDecoderThread) {
  struct Case {
    const char* name;
    std::function<void(FakeHost&)> script;
    bool decoder_fails;
    std::string error_prefix;
  } cases[] = {
      {"no default device", [](FakeHost& h) { h.set_default(std::nullopt); }, false,
       "brak domyślnego urządzenia wyjściowego"},
      {"stream not built",
       [](FakeHost& h) {
         auto d = FakeHost::server_device("nuvra_a", 48000);
         d.build_error = "zajęte";
         h.update_device("a", d);
       },
       false, "nie mogę otworzyć strumienia audio: zajęte"},
      {"stream not started",
       [](FakeHost& h) {
         auto d = FakeHost::server_device("nuvra_a", 48000);
         d.play_error = "odmowa";
         h.update_device("a", d);
       },
       false, "nie mogę wystartować strumienia audio: odmowa"},
      {"no stereo configuration",
       [](FakeHost& h) { h.update_device("a", FakeHost::server_device("nuvra_a", 48000, 6)); }, false,
       "urządzenie nie przyjmuje dźwięku w 2 kanałach ani w żadnej częstotliwości"},
      {"configurations unreadable",
       [](FakeHost& h) {
         auto d = FakeHost::server_device("nuvra_a", 48000);
         d.configs_error = "cisza";
         h.update_device("a", d);
       },
       false, "nie mogę odczytać możliwości urządzenia: cisza"},
      {"decoder thread refused", [](FakeHost&) {}, true, "nie mogę uruchomić wątku dekodera: brak zasobów"},
      {"missing file", [](FakeHost&) {}, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineOptions opt;
    if (c.decoder_fails)
      opt.start_decoder = [](std::function<void()>) -> Result<std::thread> { return fail("brak zasobów"); };
    EngineRig rig(opt);
    c.script(*rig.host);
    auto r = rig.engine->load(c.error_prefix.empty() ? "/nonexistent/x.wav" : tone48());
    ASSERT_FALSE(r);
    if (!c.error_prefix.empty()) {
      EXPECT_EQ(r.error(), c.error_prefix);
    }
    EXPECT_EQ(rig.decoders_running.load(), 0) << "the track's decoder thread was stopped and joined";
    EXPECT_FALSE(rig.output_stream());
    rig.send(cmd::Play{});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(rig.sh().playing.load());
  }
}

TEST(Engine, LoadAnsweredTooLateStillLoads) {
  EngineOptions opt;
  opt.load_timeout = std::chrono::milliseconds(0);
  EngineRig rig(opt);
  auto r = rig.engine->load(tone48());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "otwieranie pliku nie zakończyło się w czasie");
  EXPECT_TRUE(eventually(*rig.host, [&] { return rig.output_stream().has_value(); }, 0));
}

TEST(Engine, MonoTrackIsSpreadOverTwoChannels) {
  EngineRig rig;
  auto path = fixtures::write_tone("mono.wav", 48000, 1, 0.5);
  ASSERT_TRUE(rig.engine->load(path));
  auto st = rig.output_stream();
  ASSERT_TRUE(st);
  EXPECT_EQ(st->params.channels, 2);
  EXPECT_FALSE(rig.sh().native.load());
  rig.send(cmd::Play{});
  ASSERT_TRUE(eventually(*rig.host, [&] { return rig.output_stream()->running; }, 0));
  auto out = rig.host->pump(100);
  for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(out[2 * i], out[2 * i + 1]);
}

TEST(Engine, ForcedOutputRateOpensThatRate) {
  EngineRig rig;
  auto dev = FakeHost::server_device("nuvra_a", 44100);
  dev.configs.push_back({2, 48000, 48000, SampleFormat::F32, std::nullopt});
  rig.host->update_device("a", dev);
  auto path = fixtures::write_tone("tone44.wav", 44100, 2, 0.5);
  struct Case {
    const char* value;
    std::uint32_t rate;
  } cases[] = {{"48000", 48000}, {"+48000", 48000}, {"48k", 44100}, {"", 44100}, {"4294967296", 44100}};
  for (const auto& c : cases) {
    setenv("NUVRA_OUTPUT_RATE", c.value, 1);
    ASSERT_TRUE(rig.engine->load(path));
    EXPECT_EQ(rig.sh().sample_rate.load(), c.rate) << c.value;
    EXPECT_EQ(rig.sh().native.load(), c.rate == 44100) << c.value;
  }
  unsetenv("NUVRA_OUTPUT_RATE");
}

TEST(Engine, LoadEmptiesTheStemSlotAndANewTrackResetsTheScanResults) {
  EngineRig rig;
  struct Silent : StemSource {
    void read(std::uint64_t, std::size_t, std::span<float> b) override { std::fill(b.begin(), b.end(), 0.0f); }
    std::optional<std::chrono::duration<double>> max_lead() const override { return std::nullopt; }
  };
  rig.engine->set_stems(std::make_shared<Silent>());
  rig.sh().level_gain.store(0.5f);
  rig.sh().silence_frame = 1234;
  const auto generation = rig.sh().track_generation.load();
  ASSERT_TRUE(rig.engine->load(tone48()));
  EXPECT_FALSE(rig.sh().stem_source());
  EXPECT_EQ(rig.sh().level_gain.load(), 1.0f);
  EXPECT_EQ(rig.sh().silence_frame.load(), 0u);
  EXPECT_EQ(rig.sh().track_generation.load(), generation + 1);
}

TEST(Engine, SkipSilenceEndsTheTrackAtTheSilencePoint) {
  for (bool skip : {true, false}) {
    SCOPED_TRACE(skip ? "skip on" : "skip off");
    EngineRig rig;
    auto path = fixtures::write_tone("four-seconds.wav", 48000, 2, 4.0);
    ASSERT_TRUE(rig.engine->load(path));
    // Published as a scan would: the ring holds two seconds, so the decoder has not got there yet.
    rig.sh().skip_silence = skip;
    rig.sh().silence_frame = 120000;
    rig.send(cmd::Play{});
    ASSERT_TRUE(eventually(*rig.host, [&] { return rig.sh().finished.load(); }, 4800));
    const auto played = rig.sh().played_frames.load();
    if (skip) {
      EXPECT_GE(played, 120000u);
      EXPECT_LT(played, 120000u + 8192u) << "the first packet at or after the point ends it";
    } else {
      EXPECT_EQ(played, 192000u) << "the whole file plays";
    }
  }
}

TEST(Engine, AnOutputWithoutADeviceNameMovesOnceTheNameCanBeRead) {
  EngineRig rig;
  auto nameless = FakeHost::server_device("nuvra_a", 48000);
  nameless.name.reset();
  rig.host->update_device("a", nameless);
  ASSERT_TRUE(rig.engine->load(tone48()));
  const int built = rig.host->outputs_built();
  const int looked = rig.host->default_lookups();
  ASSERT_TRUE(eventually(*rig.host, [&] { return rig.host->default_lookups() >= looked + 3; }, 0));
  EXPECT_EQ(rig.host->outputs_built(), built) << "no name to compare: the watch waits";
  rig.host->update_device("a", FakeHost::server_device("nuvra_a", 48000));
  EXPECT_TRUE(eventually(*rig.host, [&] { return rig.host->outputs_built() == built + 1; }));
  EXPECT_EQ(rig.output_stream()->device, "a");
}

namespace {

// A track whose every sample tells its own frame (frame / 2^20, exact in floats): what the device
// gets shows which part of the track plays.
constexpr float kFrameScale = 1048576.0f;
std::uint64_t frame_of(float v) { return static_cast<std::uint64_t>(std::lround(v * kFrameScale)); }

std::string counting_wav(const std::string& name, double seconds) {
  return fixtures::write_wav(name, 48000, 2, static_cast<std::uint32_t>(seconds * 48000),
                             [](std::uint32_t i, std::uint16_t) { return static_cast<float>(i) / kFrameScale; });
}

std::string file_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

// A server that does not take ranges cannot be sought: the seek fails, and the track plays on
// from where it stands, without a lost or repeated frame, with a true clock, to its real end.
TEST(Engine, AStreamThatCannotSeekPlaysOnWhereItStands) {
  const std::string wav = file_bytes(counting_wav("counting.wav", 4.0));
  audio::testing::TestHttpServer server([&](const audio::testing::HttpRequest&, size_t) {
    audio::testing::HttpResponse r;  // 200 with a length, no "Accept-Ranges"
    r.body = wav;
    r.headers.push_back({"Content-Type", "audio/wav"});
    return r;
  });
  EngineRig rig;
  auto info = rig.engine->load(server.url("/plain.wav"));
  ASSERT_TRUE(info) << info.error();
  ASSERT_EQ(info->total_frames, 192000u);
  rig.send(cmd::Play{});
  ASSERT_TRUE(eventually(*rig.host, [&] { return rig.output_stream() && rig.output_stream()->running; }, 0));

  std::uint64_t next = 0;  // the frame that must come next
  auto play = [&](std::size_t frames) {
    auto out = rig.host->pump(frames);
    for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
      if (out[i] == 0.0f && next != 0) continue;  // a short period: the decoder is behind
      ASSERT_EQ(frame_of(out[i]), next) << "a frame lost or repeated";
      ++next;
    }
  };
  play(48000);
  for (double target : {2.5, 0.5, 3.9, 0.0}) {
    SCOPED_TRACE(target);
    // The paused stream shows that the audio thread has handled the seek before it.
    rig.send(cmd::Seek{target});
    rig.send(cmd::Pause{});
    ASSERT_TRUE(eventually(*rig.host, [&] { return !rig.output_stream()->running; }, 0));
    EXPECT_DOUBLE_EQ(rig.engine->snapshot().position, next / 48000.0) << "the clock shows what plays";
    EXPECT_EQ(rig.output_stream()->flushes, 0) << "what the server holds is still the continuation";
    rig.send(cmd::Play{});
    ASSERT_TRUE(eventually(*rig.host, [&] { return rig.output_stream()->running; }, 0));
    play(9600);
  }
  ASSERT_TRUE(fixtures::wait_until([&] { return rig.sh().finished.load(); }, 20, [&] { play(2400); }));
  EXPECT_EQ(next, 192000u) << "the track ends at its real end";
  EXPECT_DOUBLE_EQ(rig.engine->snapshot().position, 4.0);
}

// A server that trickles while the stream is probed holds the open, and with it the audio thread.
// Stop and the next Load reach that open and end it, and so does its deadline; afterwards the
// engine loads and plays as before.
TEST(Engine, AStreamThatHangsWhileOpeningHoldsNothingElse) {
  using namespace std::chrono_literals;
  const auto bytes = audio::testing::read_bytes(audio::testing::sine_mp3());
  const std::string mp3(bytes.begin(), bytes.end());
  audio::testing::TestHttpServer server([&](const audio::testing::HttpRequest& req, size_t) {
    auto r = audio::testing::TestHttpServer::ranged(req, mp3);
    r.headers.push_back({"Content-Type", "audio/mpeg"});
    r.trickle = 10ms;  // a byte now and then: every single read is kept alive
    return r;
  });
  enum class End { Stop, NextLoad, Deadline };
  struct Case {
    const char* name;
    End end;
    std::chrono::milliseconds open_timeout;
    const char* error_end;
  } cases[] = {
      {"Stop ends the open", End::Stop, 600s, "połączenie nie powiodło się: przerwane"},
      {"the next Load ends the open", End::NextLoad, 600s, "połączenie nie powiodło się: przerwane"},
      {"the open deadline ends it", End::Deadline, 1s, "połączenie nie powiodło się: przekroczony czas otwierania"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineOptions opt;
    opt.http.read_timeout = 600s;  // far beyond the test: only what the case names ends the open
    opt.http.open_timeout = c.open_timeout;
    opt.load_timeout = 120s;
    EngineRig rig(opt);
    const auto asked = server.requests().size();
    auto opening = std::async(std::launch::async, [&] { return rig.engine->load(server.url("/radio.mp3")); });
    ASSERT_TRUE(eventually(*rig.host, [&] { return server.requests().size() > asked; }, 0));
    if (c.end != End::Deadline)
      ASSERT_EQ(opening.wait_for(100ms), std::future_status::timeout) << "the trickle holds the open";
    if (c.end == End::Stop) rig.send(cmd::Stop{});
    if (c.end == End::NextLoad) {
      auto next = rig.engine->load(tone48());
      ASSERT_TRUE(next) << next.error();
    }
    ASSERT_EQ(opening.wait_for(60s), std::future_status::ready) << "the open was not ended";
    auto r = opening.get();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().ends_with(c.error_end)) << r.error();
    EXPECT_NE(r.error().find(server.url("/radio.mp3")), std::string::npos) << r.error();

    // The engine is free again: a local file loads and plays.
    auto local = rig.engine->load(tone48());
    ASSERT_TRUE(local) << local.error();
    rig.send(cmd::Play{});
    ASSERT_TRUE(eventually(*rig.host, [&] { return rig.sh().played_frames.load() >= 4800; }));
  }
}

namespace {

// Plays what is loaded to its end, once its decoder has read all of it (so that the manual clock
// never outruns the decoder), and answers every sample the stream was handed on the way.
std::vector<float> play_to_the_end(EngineRig& rig) {
  std::vector<float> heard;
  EXPECT_TRUE(eventually(*rig.host, [&] { return rig.sh().decoder_eof.load(); }, 0));
  rig.send(cmd::Play{});
  EXPECT_TRUE(eventually(*rig.host, [&] { return rig.sh().playing.load() && rig.output_stream()->running; }, 0));
  // A Play that starts the track over waits for the callback to confirm its seek: the periods
  // go on until the end comes, with a bound that only keeps a broken engine from hanging.
  EXPECT_TRUE(fixtures::wait_until([&] {
    auto out = rig.host->pump(1000);
    heard.insert(heard.end(), out.begin(), out.end());
    return rig.sh().finished.load();
  }));
  return heard;
}

// Every sample is `value` (within the float rounding of the decode), `count` of them.
void expect_constant(const std::vector<float>& samples, float value, std::size_t count, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(samples.size(), count);
  for (std::size_t i = 0; i < samples.size(); ++i) ASSERT_NEAR(samples[i], value, 1e-6) << "sample " << i;
}

}  // namespace

TEST(Engine, TheNextTrackFollowsAnEndedOneOnItsStreamWithNothingBetween) {
  EngineRig rig;
  auto level = [](float v) { return [v](std::uint32_t, std::uint16_t) { return v; }; };
  const auto stereo = fixtures::write_wav("follow_a.wav", 48000, 2, 4800, level(0.25f));
  const auto mono = fixtures::write_wav("follow_b.wav", 48000, 1, 2400, level(0.5f));

  ASSERT_TRUE(rig.engine->load(stereo));
  // The whole track and nothing padded behind its last sample.
  expect_constant(play_to_the_end(rig), 0.25f, 9600, "the first track");
  EXPECT_TRUE(rig.host->pump(1000).empty()) << "nothing is written once the track has ended";

  // As the main window does at the end: Stop, then the next entry.
  rig.send(cmd::Stop{});
  ASSERT_TRUE(rig.engine->load(mono));
  EXPECT_EQ(rig.host->outputs_built(), 1) << "the stream is kept for the next track";
  EXPECT_EQ(rig.output_stream()->flushes, 0) << "what the server still holds of the old track plays out";
  EXPECT_TRUE(rig.host->pump(1000).empty()) << "the loaded track waits for Play";
  EXPECT_EQ(rig.engine->snapshot().duration, 0.05);
  // A mono track on the same two-channel stream is spread over both sides from its first sample.
  expect_constant(play_to_the_end(rig), 0.5f, 4800, "the mono track that follows");

  // Play after the end and a Stop starts the track over, on the same stream.
  rig.send(cmd::Stop{});
  ASSERT_TRUE(eventually(*rig.host, [&] { return rig.engine->snapshot().position == 0.0; }, 0));
  // It starts as a seek does: silence while the ring refills (which the server's queue drops),
  // then the whole track.
  auto again = play_to_the_end(rig);
  const auto start = std::find_if(again.begin(), again.end(), [](float v) { return v != 0.0f; });
  expect_constant(std::vector<float>(start, again.end()), 0.5f, 4800, "the same track played again");

  // A stereo track again, and then a Load in the middle of a track, which stops it at once on a
  // stream of its own.
  rig.send(cmd::Stop{});
  ASSERT_TRUE(rig.engine->load(stereo));
  EXPECT_EQ(rig.host->outputs_built(), 1);
  rig.send(cmd::Play{});
  ASSERT_TRUE(eventually(*rig.host, [&] { return rig.sh().playing.load(); }, 0));
  auto first = rig.host->pump(100);
  expect_constant(first, 0.25f, 200, "the stereo track after the mono one");
  ASSERT_TRUE(rig.engine->load(mono));
  EXPECT_EQ(rig.host->outputs_built(), 2) << "a track stopped in its middle does not carry the next one";
}
