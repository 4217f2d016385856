/*
 * Calls the settings commands through the dispatcher and checks four things for them: the returned
 * value, the field in Settings, the events sent and the number of save requests. The usual path is
 * to validate the argument, clamp or normalise it, store it, broadcast it and ask for a save.
 * Arguments of the wrong type or range fail the call, while a well-typed but unsuitable value is
 * clamped, replaced by a default or answered with the present value. Both saves and the emitted
 * events pile up within a test, so counts are totals unless the events are cleared.
 */
#include <gtest/gtest.h>

#include "common/atomic_file.h"
#include "settings/language.h"
#include "settings/snapshot.h"
#include "settings_fixture.h"

using namespace nuvra;
using nuvra::testing::SettingsTest;

namespace {
// Reduces the emitted events to name and payload pairs, so that one comparison checks content,
// order and number together.
std::vector<std::pair<std::string, std::string>> events(platform::FakeFramework& fw) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : fw.emitted()) out.emplace_back(e.event, e.payload);
  return out;
}
using Events = std::vector<std::pair<std::string, std::string>>;
}  // namespace

TEST_F(SettingsTest, AllSettingsCommandsAreKnownToTheDispatcher) {
  EXPECT_TRUE(table.problems().empty());
  // The exact count has to move together with the set of registered commands.
  EXPECT_EQ(table.names().size(), 22u);
}

TEST_F(SettingsTest, SnapshotIsNullUntilRestoredThenHasTenKeysInOrder) {
  EXPECT_TRUE(call("settings_snapshot").value.is_null());
  EXPECT_EQ(call("language").value, "pl");
  // Other commands, such as language, answer before this flag is set; the snapshot alone waits for
  // it.
  settings->restored = true;
  auto a = call("settings_snapshot");
  // Compared as text because comparing JSON values would not pin down the order of the keys.
  EXPECT_EQ(a.value.dump(),
            R"({"countdown":false,"shuffle":false,"repeat":false,"visual":0,"peaks":true,)"
            R"("echo":true,"falloff":1,"grip":100,"round":false,"lang":"pl"})");
}

TEST_F(SettingsTest, GripIsClampedAndOutOfByteRangeIsRejected) {
  // Stored values stay within 100 to 150, while the argument itself may be 0 to 255: 99 becomes
  // 100 and 255 becomes 150, but 256 is an error.
  const std::pair<int, int> cases[] = {{0, 100},   {99, 100},  {100, 100}, {101, 101},
                                       {150, 150}, {151, 150}, {255, 150}};
  for (auto [in, stored] : cases) {
    fw.clear_emitted();
    auto a = call("slider_grip_set", {{"value", in}});
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.value, stored) << in;
    EXPECT_EQ(settings->grip.load(), stored);
    EXPECT_EQ(events(fw), (Events{{"settings:grip", std::to_string(stored)}}));
  }
  // Seven calls, seven saves: a call that leaves the value as it was, like 100 after 99, still
  // saves and broadcasts.
  EXPECT_EQ(saves, 7);
  // 120 lies inside the range and differs from both ends, so a refused value that was clamped and
  // stored anyway would show.
  settings->grip = 120;
  for (Json bad : {Json(256), Json(-1), Json(120.5), Json("120")}) {
    auto a = call("slider_grip_set", {{"value", bad}});
    EXPECT_FALSE(a.ok) << bad.dump();
  }
  EXPECT_FALSE(call("slider_grip_set").ok);  // missing argument
  EXPECT_EQ(settings->grip.load(), 120);
  EXPECT_EQ(saves, 7);
}

TEST_F(SettingsTest, VisualModeAndFalloffAreClamped) {
  // Modes end at 3, so both 4 and 255 land there.
  call("set_visualiser_mode", {{"value", 4}});
  EXPECT_EQ(settings->visual.load(), 3);
  call("set_visualiser_mode", {{"value", 255}});
  EXPECT_EQ(call("visualiser_mode").value, 3);
  EXPECT_TRUE(fw.emitted().empty());  // the mode sends no event

  auto a = call("visual_style_set", {{"peaks", false}, {"echo", true}, {"falloff", 7}});
  EXPECT_TRUE(a.ok);
  EXPECT_TRUE(a.value.is_null());
  EXPECT_EQ(settings->falloff.load(), 2);
  EXPECT_FALSE(settings->peaks.load());
  auto ev = fw.emitted();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].event, "settings:restored");  // sent even before the restore
  EXPECT_NE(ev[0].payload.find(R"("peaks":false,"echo":true,"falloff":2)"), std::string::npos);
  // Two mode calls and one style call; setting three style fields costs a single save.
  EXPECT_EQ(saves, 3);

  // A bad third argument changes nothing, not even the first two.
  EXPECT_FALSE(call("visual_style_set", {{"peaks", true}, {"echo", false}, {"falloff", 300}}).ok);
  EXPECT_FALSE(settings->peaks.load());
  EXPECT_EQ(saves, 3);
}

TEST_F(SettingsTest, LanguageIsNormalisedBroadcastAndSaved) {
  // Codes match by exact case, and a region is not cut down to its language: "EN", "pt-br" and
  // "de-AT" all fall back to "pl".
  const std::pair<const char*, const char*> cases[] = {
      {"en", "en"}, {"szl", "szl"}, {"pt-BR", "pt-BR"}, {"zh-TW", "zh-TW"}, {"EN", "pl"},
      {"pt-br", "pl"}, {"de-AT", "pl"}, {"", "pl"}, {"xx", "pl"}};
  for (auto [in, out] : cases) {
    fw.clear_emitted();
    auto a = call("language_set", {{"value", in}});
    EXPECT_EQ(a.value, out) << in;
    EXPECT_EQ(current_language(app), out);
    // The payload is JSON text, so the code arrives in quotes, unlike the bare number sent for the
    // grip.
    EXPECT_EQ(events(fw), (Events{{"settings:lang", Json(out).dump()}}));
  }
  EXPECT_EQ(saves, 9);
}

TEST_F(SettingsTest, LocalizedPicksPolishOnlyForPolishAndSilesian) {
  for (auto [lang, want] : {std::pair{"pl", "tak"}, {"szl", "tak"}, {"en", "yes"}, {"de", "yes"}}) {
    settings->set_lang(lang);
    EXPECT_EQ(localized(app, "tak", "yes"), want) << lang;
  }
}

TEST_F(SettingsTest, ScreenKindIsCheckedByBytesAndAgainstTheHungList) {
  // Set directly on Settings, past the command, so the counters are still at zero for the refusals
  // below.
  settings->set_screen("bars");
  // Refused are the empty name, 65 bytes (64 pass, as shown further down), a space, a dot, a
  // semicolon and letters outside ASCII.
  const std::string refused[] = {"", std::string(65, 'a'), "with space", "dot.ted", "zażółć",
                                 "semi;colon"};
  for (const auto& k : refused) {
    auto a = call("screen_kind_set", {{"value", k}});
    // A refused kind is no error: the call answers with the kind still in force, which lets the
    // caller put its display right.
    EXPECT_EQ(a.value, "bars") << k;
  }
  EXPECT_TRUE(fw.emitted().empty());
  EXPECT_EQ(saves, 0);

  const std::string long_ok(64, 'Q');
  EXPECT_EQ(call("screen_kind_set", {{"value", long_ok}}).value, long_ok);
  EXPECT_EQ(call("screen_kind_set", {{"value", "pack-kind_2"}}).value, "pack-kind_2");
  EXPECT_EQ(call("screen_kind_set", {{"value", "pack-kind_2"}}).value, "pack-kind_2");  // again
  EXPECT_EQ(saves, 3);
  EXPECT_EQ(fw.emitted().size(), 3u);

  std::filesystem::create_directories(app_dir());
  // Written after several successful calls, so this passes only if the list is consulted at the
  // time of the choice and not kept from earlier.
  ASSERT_TRUE(write_atomic(app_dir() + "/hung-visuals.json",
                           R"({"kinds":["wormhole"],"version":"1.1.0"})").ok());
  fw.clear_emitted();
  // The name is well formed; being on the hung list is what refuses it, with no event and no save.
  EXPECT_EQ(call("screen_kind_set", {{"value", "wormhole"}}).value, "pack-kind_2");
  EXPECT_EQ(call("screen_kind").value, "pack-kind_2");
  EXPECT_TRUE(fw.emitted().empty());
  EXPECT_EQ(saves, 3);
}

TEST_F(SettingsTest, FlagSettersBroadcastTheirEventAndSaveExceptVisualisationActive) {
  struct Case {
    const char* setter;
    const char* getter;
    const char* event;  // nullptr: none
    bool saves;
  };
  const Case cases[] = {
      {"screen_vis_set", "screen_vis", "screen:vis", true},
      {"screen_crt_set", "screen_crt", "screen:style", true},
      {"slider_round_set", "slider_round", "settings:thumb", true},
      {"visualisation_active_set", "visualisation_active", "visualisation:active", false},
      {"set_clock_countdown", "clock_countdown", nullptr, true},
  };
  for (const auto& c : cases) {
    fw.clear_emitted();
    // saves runs on through the whole table, so each row looks at the difference.
    int before = saves;
    auto a = call(c.setter, {{"value", true}});
    ASSERT_TRUE(a.ok) << c.setter;
    EXPECT_EQ(call(c.getter).value, true) << c.getter;
    EXPECT_EQ(saves - before, c.saves ? 1 : 0) << c.setter;
    if (c.event)
      EXPECT_EQ(events(fw), (Events{{c.event, "true"}})) << c.setter;
    else
      EXPECT_TRUE(fw.emitted().empty()) << c.setter;
    // The number 1 is not taken for true; the argument must be a JSON boolean.
    EXPECT_FALSE(call(c.setter, {{"value", 1}}).ok) << c.setter;  // not a boolean
  }
}

TEST_F(SettingsTest, PlaybackModesKeepKeyOrderAndSendNoEvent) {
  // Json() is null: the setter returns nothing, and the modes are read back with the getter.
  EXPECT_EQ(call("set_playback_modes", {{"shuffle", true}, {"repeat", false}}).value, Json());
  EXPECT_EQ(call("playback_modes").value.dump(), R"({"shuffle":true,"repeat":false})");
  EXPECT_TRUE(fw.emitted().empty());
  EXPECT_EQ(saves, 1);
}
