/*
 * Covers capturing what the output device plays and feeding it to the analysis ring in
 * EngineShared. One test calls feed_capture directly; the others drive an Engine over a FakeHost,
 * whose scripted device supplies samples, stream errors and start-up failures. The listening flag
 * says whether capture is delivering, which is separate from whether the engine still holds a
 * capture, and the tests check both.
 */
#include <gtest/gtest.h>

#include <thread>

#include "audio/engine/engine.h"
#include "audio/loopback/loopback.h"
#include "audio/output/fake_host.h"
#include "wait.h"

using namespace nuvra;
using namespace nuvra::audio;
using output::FakeHost;

namespace {
using fixtures::wait_until;
std::size_t loopbacks(const FakeHost& h) {
  std::size_t n = 0;
  for (auto& s : h.streams()) n += s.loopback && s.running;
  return n;
}
}  // namespace

TEST(Loopback, FramesBecomeTheMeanOfTheirChannels) {
  struct Case {
    std::size_t channels;
    std::vector<float> samples;
    std::vector<float> ring;
  } cases[] = {{2, {0.2f, 0.4f, -1.0f, 0.0f}, {0.3f, -0.5f}},
               {6, {1, 1, 1, 1, 1, 1, 0.6f, 0, 0, 0, 0, 0}, {1.0f, 0.1f}},
               {2, {0.5f, 0.5f, 0.8f}, {0.5f, 0.4f}},  // a shorter trailing group is divided by 2
               {0, {0.5f}, {}}};
  // A fresh EngineShared per case starts the write position at zero, so it equals the number of
  // frames written. A trailing 0.8 in stereo gives 0.8 / 2 = 0.4, and zero channels must write
  // nothing instead of dividing by zero.
  for (const auto& c : cases) {
    EngineShared sh;
    feed_capture(sh, c.channels, c.samples.data(), c.samples.size());
    ASSERT_EQ(sh.analysis_pos.load(), c.ring.size());
    for (std::size_t i = 0; i < c.ring.size(); ++i) EXPECT_NEAR(sh.analysis[i].load(), c.ring[i], 1e-6);
  }
}

TEST(Loopback, ListenCapturesOnceAndUnlistenStopsIt) {
  auto host = std::make_shared<FakeHost>();
  host->add_device("a", FakeHost::server_device("nuvra_a", 48000));
  host->set_default("a");
  EngineOptions opt;
  opt.host = host;
  auto engine = *Engine::create(opt);
  auto& sh = *engine->shared();

  ASSERT_TRUE(engine->listen());
  EXPECT_TRUE(sh.listening.load());
  EXPECT_EQ(sh.sample_rate.load(), 48000u);
  EXPECT_EQ(loopbacks(*host), 1u);
  ASSERT_TRUE(engine->listen()) << "a second listen succeeds without a second capture";
  EXPECT_EQ(loopbacks(*host), 1u);

  host->feed_capture(std::vector<float>(2048, 0.25f));
  // 2048 interleaved samples in stereo make 1024 frames, the last at index 1023.
  EXPECT_EQ(sh.analysis_pos.load(), 1024u);
  EXPECT_EQ(sh.analysis[1023].load(), 0.25f);

  // An error stops the feed's flag; capture is not restarted until unlisten and listen.
  host->fail_streams(output::StreamErrorKind::DeviceGone, "x");
  EXPECT_FALSE(sh.listening.load());
  // The failed capture still occupies the slot, so listen reports success without opening another
  // and the flag stays false. Callers must check the flag to know that sound is arriving.
  ASSERT_TRUE(engine->listen());
  EXPECT_FALSE(sh.listening.load());

  engine->unlisten();
  EXPECT_FALSE(sh.listening.load());
  // Unlisten also wipes the ring, so stale audio is not left for analysis.
  EXPECT_EQ(sh.analysis[1023].load(), 0.0f);
  // The stream is released on another thread, hence polling instead of an immediate check.
  EXPECT_TRUE(wait_until([&] { return host->streams().empty(); })) << "the capture thread let go";
  ASSERT_TRUE(engine->listen());
  EXPECT_TRUE(sh.listening.load());
}

TEST(Loopback, FailuresAreReportedAndLeaveTheSlotEmpty) {
  // Each script breaks one stage: format, configuration, building, starting. Apart from the format
  // case, the expected error is a fixed prefix followed by the device's own text, such as "brak".
  struct Case {
    const char* name;
    std::function<void(FakeHost::DeviceScript&)> script;
    std::string error;
  } cases[] = {
      {"integer mix format", [](auto& d) { d.default_config.format = output::SampleFormat::I16; },
       "nieobsługiwany format podsłuchu: I16"},
      {"config unreadable", [](auto& d) { d.default_config_error = "brak"; }, "nie znam ustawień wyjścia: brak"},
      {"not built", [](auto& d) { d.build_error = "zajęte"; }, "nie mogę otworzyć podsłuchu: zajęte"},
      {"not started", [](auto& d) { d.play_error = "odmowa"; }, "nie mogę uruchomić podsłuchu: odmowa"},
  };
  for (const auto& c : cases) {
    auto host = std::make_shared<FakeHost>();
    auto dev = FakeHost::server_device("nuvra_a", 48000);
    c.script(dev);
    host->add_device("a", dev);
    host->set_default("a");
    EngineOptions opt;
    opt.host = host;
    auto engine = *Engine::create(opt);
    auto r = engine->listen();
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.error);
    EXPECT_FALSE(engine->shared()->listening.load());
    EXPECT_TRUE(wait_until([&] { return host->streams().empty(); })) << c.name;
  }
  // With no device added, listen must fail before there is any configuration to read.
  auto host = std::make_shared<FakeHost>();
  EngineOptions opt;
  opt.host = host;
  auto engine = *Engine::create(opt);
  auto r = engine->listen();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "brak domyślnego urządzenia wyjściowego");
}
