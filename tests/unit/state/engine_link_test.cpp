/*
 * Checks that levels restored from saved state reach a real audio engine within their limits, and
 * that a save afterwards takes them back. The fixture builds the engine on a fake host and
 * registers it with the app, where restore and save look it up. One test goes through the state
 * file in both directions; the other passes records straight to the restore.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "audio/engine/engine.h"
#include "audio/output/fake_host.h"
#include "state/restore.h"
#include "state_fixture.h"

using namespace nuvra;

namespace {
class EngineLink : public nuvra::testing::StateTest {
 protected:
  EngineLink() {
    audio::EngineOptions opt;
    auto host = std::make_shared<audio::output::FakeHost>();
    host->add_device("a", audio::output::FakeHost::server_device("nuvra_a", 48000));
    opt.host = host;
    auto e = audio::Engine::create(opt);
    // An ASSERT can't be used in a constructor, because it returns from the function.
    EXPECT_TRUE(e.ok());
    engine = *e;
    app.manage(engine);
    // The parts were added before the engine existed: they look it up when they run.
  }
  std::shared_ptr<audio::Engine> engine;
};
}  // namespace

// Follows values in and out of range: balance 1.7 becomes 1, preamp 20 becomes 12 and a gain of
// -30 becomes -12. The save then writes the limited values, with two stored gains grown to ten
// bands.
TEST_F(EngineLink, RestoredLevelsAndEqualiserReachTheEngineAndTheNextSave) {
  window("main", 0, 0, 440, 195);
  Persisted p = default_persisted();
  p.volume = 0.3f;
  p.balance = 1.7f;
  p.eq_on = true;
  p.eq_preamp = 20.0f;
  p.eq_bands = {1.5f, -30.0f};
  p.skip_silence = false;
  p.level_match = false;
  write_file(*persisted_to_json(p));
  // Set to the opposite of the stored choices, so the checks pass only if the restore really
  // writes them.
  engine->shared()->skip_silence.store(true);
  engine->shared()->level_gain.store(0.5f);

  restore_from_state_file(app);
  EXPECT_EQ(engine->shared()->volume.load(), 0.3f);
  EXPECT_EQ(engine->shared()->balance.load(), 1.0f);
  auto eq = engine->eq_state();
  EXPECT_TRUE(eq.on);
  EXPECT_EQ(eq.preamp, 12.0f);
  EXPECT_EQ(eq.gains[0], 1.5f);
  EXPECT_EQ(eq.gains[1], -12.0f);
  EXPECT_FALSE(engine->shared()->skip_silence.load());
  EXPECT_FALSE(settings->skip_silence.load());
  EXPECT_EQ(engine->shared()->level_gain.load(), 1.0f);

  save_state(app);
  Persisted s = saved();
  EXPECT_EQ(s.volume, 0.3f);
  EXPECT_EQ(s.balance, 1.0f);
  EXPECT_TRUE(s.eq_on);
  EXPECT_EQ(s.eq_preamp, 12.0f);
  ASSERT_EQ(s.eq_bands.size(), 10u);
  EXPECT_EQ(s.eq_bands[1], -12.0f);
  ASSERT_EQ(s.eq_frequencies.size(), 10u);
  EXPECT_EQ(s.eq_frequencies[9], 16000.0f);
}

// Values that are not finite count as well: a NaN volume becomes 0, an infinite balance 1.
TEST_F(EngineLink, StoredLevelsOutsideTheirRangeReachTheEngineLimited) {
  struct Case {
    float volume, balance, want_volume, want_balance;
  };
  const Case cases[] = {
      {1.5f, -0.2f, 1.0f, 0.0f},
      {NAN, 0.25f, 0.0f, 0.25f},
      {0.5f, INFINITY, 0.5f, 1.0f},
  };
  for (const auto& c : cases) {
    Persisted p = default_persisted();
    p.volume = c.volume;
    p.balance = c.balance;
    restore_state(app, p);
    EXPECT_EQ(engine->shared()->volume.load(), c.want_volume) << c.volume;
    EXPECT_EQ(engine->shared()->balance.load(), c.want_balance) << c.balance;
  }
}
