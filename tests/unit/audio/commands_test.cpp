/*
 * Runs the audio commands through the command table, the way a window's call would arrive, without
 * a real sound device or window. CommandRig puts the engine, the settings and the visual push into
 * one App, and the tests then look at what a command leaves in the engine's shared state, in the
 * settings, in the count of requested saves and in the events sent to windows. Timers do not run
 * by themselves: a test calls run_timers for each visual frame it wants. Emitted events pile up in
 * the fake framework until a test clears them.
 */
#include <gtest/gtest.h>

#include "audio/commands.h"
#include "audio/engine/engine.h"
#include "audio/output/fake_host.h"
#include "audio/visual_push.h"
#include "common/json_writer.h"
#include "platform/fake/fake_framework.h"
#include "settings/settings.h"

using namespace nuvra;
using audio::Engine;

namespace {
// The App is built on fw and so has to be declared after it, since members are initialised in the
// order of declaration.
struct CommandRig {
  platform::FakeFramework fw;
  App app{fw};
  CommandTable table;
  std::shared_ptr<Engine> engine;
  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  int saves = 0;

  CommandRig() {
    register_audio_commands(table);
    audio::EngineOptions opt;
    opt.host = std::make_shared<audio::output::FakeHost>();
    engine = *Engine::create(opt);
    app.manage(engine);
    app.manage(std::make_shared<audio::VisualPush>());
    app.manage(settings);
    // Counts the requests and writes nothing. The callback keeps the rig's address, so a rig must
    // stay where it was built.
    app.provide(SaveRequests{[this] { ++saves; }});
  }
  // Finds the handler by name and runs it directly on the test's thread, so its effects can be
  // checked as soon as it returns. The label names the window that is asking, which matters to the
  // visual watch. A missing handler gives a failed answer, because a gtest ASSERT cannot be used
  // in a function that returns a value.
  Answer call(const std::string& name, Json args = Json::object(), const std::string& label = "main") {
    Call c(app, name, label, std::move(args));
    const Handler* h = table.find(name);
    EXPECT_TRUE(h) << name;
    return h ? (*h)(c) : Answer::failure("no handler");
  }
  std::string text(const Answer& a) { return *write_json(a.value, JsonStyle::Compact); }
};
}  // namespace

// Balance runs from 0 to 1 with the middle at 0.5, so -1 is stored as 0, one far side, and 9 as 1.
// Values out of range are pulled in and still answered as a success with null.
TEST(AudioCommands, VolumeAndBalanceAreLimitedToUnitRange) {
  CommandRig rig;
  struct Case {
    const char* command;
    double value;
    float stored;
  } cases[] = {{"audio_set_volume", 1.7, 1.0f},  {"audio_set_volume", -0.2, 0.0f},
               {"audio_set_volume", 0.25, 0.25f}, {"audio_set_balance", 0.5, 0.5f},
               {"audio_set_balance", 9, 1.0f},    {"audio_set_balance", -1, 0.0f}};
  for (const auto& c : cases) {
    auto a = rig.call(c.command, {{"value", c.value}});
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_TRUE(a.value.is_null());
    auto& sh = *rig.engine->shared();
    EXPECT_EQ(std::string(c.command) == "audio_set_volume" ? sh.volume.load() : sh.balance.load(), c.stored);
  }
}

TEST(AudioCommands, TransportCommandsTellEveryWindow) {
  CommandRig rig;
  for (const char* name : {"audio_play", "audio_pause", "audio_stop"}) ASSERT_TRUE(rig.call(name).ok) << name;
  ASSERT_TRUE(rig.call("audio_seek", {{"seconds", 2.0}}).ok);
  // A refused command moved nothing and says nothing.
  EXPECT_FALSE(rig.call("audio_seek", {{"seconds", "far"}}).ok);
  // The payload is JSON text, so it is parsed to lose its quotes. Comparing the whole list checks
  // the order too, and shows that the refused seek added no fifth entry.
  std::vector<std::string> told;
  for (const auto& e : rig.fw.emitted())
    if (e.event == "audio:transport") told.push_back(Json::parse(e.payload).get<std::string>());
  EXPECT_EQ(told, (std::vector<std::string>{"audio_play", "audio_pause", "audio_stop", "audio_seek"}));
}

TEST(AudioCommands, StateBeforeAnyTrack) {
  CommandRig rig;
  rig.engine->shared()->volume.store(0.8f);
  // Compared as text because the order of keys and the form of numbers count here: a whole number
  // is written as 0.0 where it is a float, and the stored 0.8f appears as 0.8 and not as its
  // longer double value.
  EXPECT_EQ(rig.text(rig.call("audio_state")),
            "{\"position\":0.0,\"duration\":0.0,\"playing\":false,\"finished\":false,\"volume\":0.8,"
            "\"balance\":0.5,\"sample_rate\":0,\"source_rate\":0,\"channels\":0,\"underruns\":0,"
            "\"transparent\":false}");
}

TEST(AudioCommands, MistypedArgumentsNeverReachTheEngine) {
  CommandRig rig;
  auto a = rig.call("audio_seek", {{"seconds", "5"}});
  EXPECT_FALSE(a.ok);
  EXPECT_NE(a.error.find("seconds"), std::string::npos);
  EXPECT_FALSE(rig.call("audio_set_volume", {{"value", true}}).ok);
  // The first band is valid and the second is not. The call is refused as a whole, so gain 0 stays
  // at 0 instead of taking the valid 1.
  EXPECT_FALSE(rig.call("eq_set", {{"preamp", 0}, {"bands", {1, "x"}}, {"frequencies", Json::array()},
                                   {"qualities", Json::array()}})
                   .ok);
  EXPECT_EQ(rig.engine->shared()->volume.load(), 1.0f);
  EXPECT_EQ(rig.engine->shared()->eq.gain(0), 0.0f);
  // A negative number has the right type and passes. Only the type is a reason for refusal here,
  // not the range.
  EXPECT_TRUE(rig.call("audio_seek", {{"seconds", -5}}).ok);
}

TEST(AudioCommands, SwitchesStoreInSettingsAndEngineAndAskForASave) {
  CommandRig rig;
  auto& sh = *rig.engine->shared();
  // A leftover count of silent frames, which switching the skip off must set back to 0.
  sh.silent_frames = 999;
  auto a = rig.call("skip_silence_set", {{"value", false}});
  EXPECT_EQ(a.value, Json(false));
  EXPECT_FALSE(rig.settings->skip_silence.load());
  EXPECT_FALSE(sh.skip_silence.load());
  EXPECT_EQ(sh.silent_frames.load(), 0u);
  EXPECT_EQ(rig.call("skip_silence").value, Json(false));

  // A gain as an earlier scan might have left it. Switching level matching on keeps it, and
  // switching it off returns to 1.0, which leaves samples unchanged.
  sh.level_gain.store(0.5f);
  EXPECT_EQ(rig.call("level_match_set", {{"value", true}}).value, Json(true));
  EXPECT_EQ(sh.level_gain.load(), 0.5f) << "switching on waits for a scan";
  EXPECT_EQ(rig.call("level_match_set", {{"value", false}}).value, Json(false));
  EXPECT_EQ(sh.level_gain.load(), 1.0f);
  EXPECT_EQ(rig.call("level_match").value, Json(false));
  // The three set calls asked for a save each; the two reading calls added none.
  EXPECT_EQ(rig.saves, 3);
}

TEST(AudioCommands, EqualiserCommands) {
  CommandRig rig;
  EXPECT_TRUE(rig.call("eq_state").value.is_null()) << "null until the state file was applied";
  // Stands in for applying the state file. From here on eq_state answers an object instead of
  // null.
  rig.settings->restored = true;
  ASSERT_TRUE(rig.call("eq_set", {{"preamp", 2}, {"bands", {3, 4, 5}}, {"frequencies", Json::array()},
                                  {"qualities", Json::array()}})
                  .ok);
  EXPECT_EQ(rig.saves, 0) << "eq_set alone never saves";
  EXPECT_EQ(rig.call("eq_on_set", {{"value", true}}).value, Json(true));
  EXPECT_EQ(rig.saves, 1);
  auto state = rig.call("eq_state").value;
  EXPECT_EQ(state["on"], Json(true));
  EXPECT_EQ(state["preamp"], Json(2.0));
  // Three bands were given, so gains 0 to 2 hold 3, 4 and 5 and the next one stays at 0.
  EXPECT_EQ(state["gains"][2], Json(5.0));
  EXPECT_EQ(state["gains"][3], Json(0.0));
}

TEST(AudioCommands, ExtensionsAndIdleViews) {
  CommandRig rig;
  EXPECT_TRUE(rig.table.problems().empty()) << rig.table.problems().front();
  // A new or removed audio command changes this count and has to be entered here.
  EXPECT_EQ(rig.table.names().size(), 23u);
  auto ext = rig.call("audio_extensions").value;
  ASSERT_EQ(ext.size(), 26u);
  EXPECT_EQ(ext.front(), "mp3");
  EXPECT_EQ(ext.back(), "m4v");
  auto spectrum = rig.call("audio_spectrum").value;
  ASSERT_EQ(spectrum.size(), 24u);
  for (auto& v : spectrum) EXPECT_EQ(v, Json(0.0));
  EXPECT_EQ(rig.call("audio_waveform").value.size(), 128u);
  // Asked with the state, each answers its values beside the answer of audio_state.
  for (auto [name, size] : {std::pair{"audio_spectrum", 24u}, std::pair{"audio_waveform", 128u}}) {
    auto both = rig.call(name, {{"with_state", true}}).value;
    ASSERT_TRUE(both.is_object()) << name;
    EXPECT_EQ(both["values"].size(), size) << name;
    // The two answers come from separate calls and can be equal because the engine is idle: no
    // position moves between them.
    EXPECT_EQ(both["state"], rig.call("audio_state").value) << name;
    EXPECT_TRUE(rig.call(name, {{"with_state", false}}).value.is_array()) << name;
    EXPECT_FALSE(rig.call(name, {{"with_state", "yes"}}).ok) << name;
  }
  EXPECT_EQ(rig.call("audio_mood").value, Json(0.0));
  EXPECT_TRUE(rig.call("audio_unlisten").ok);
}

namespace {
// The "audio:visual" events sent to one window since the last look.
std::vector<Json> frames_to(platform::FakeFramework& fw, const std::string& label) {
  std::vector<Json> out;
  // Goes through the whole list and clears nothing, so a test that wants only new frames calls
  // clear_emitted first.
  for (const auto& e : fw.emitted())
    if (e.target == label && e.event == "audio:visual") out.push_back(Json::parse(e.payload));
  return out;
}
}  // namespace

TEST(AudioCommands, VisualFramesGoToTheWindowsThatWatchUntilTheyStopOrAreGone) {
  CommandRig rig;
  for (const char* label : {"main", "tube"}) rig.fw.create_window({.label = label});
  // A watch has to name something to send, and with a true boolean: no arguments and the text
  // "yes" are both refused and start no timer.
  EXPECT_FALSE(rig.call("audio_visual_watch", {}).ok);
  EXPECT_FALSE(rig.call("audio_visual_watch", {{"spectrum", "yes"}}).ok);
  ASSERT_TRUE(rig.call("audio_visual_watch", {{"spectrum", true}}).ok);
  ASSERT_TRUE(rig.call("audio_visual_watch", {{"spectrum", true}, {"waveform", true}}, "tube").ok);
  // run_timers answers how many timers ran. It is 1 although two windows watch, because they share
  // one timer.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rig.fw.run_timers(), 1);
  // The main window: the spectrum every frame, the state (audio_state's answer) one frame in three.
  auto main = frames_to(rig.fw, "main");
  ASSERT_EQ(main.size(), 6u);
  for (std::size_t i = 0; i < main.size(); ++i) {
    EXPECT_EQ(main[i]["spectrum"].size(), 24u);
    EXPECT_FALSE(main[i].contains("waveform"));
    // With six frames the state comes with numbers 0 and 3, so the first frame after a watch
    // begins already carries it.
    EXPECT_EQ(main[i].contains("state"), i % 3 == 0) << i;
  }
  EXPECT_EQ(main[0]["state"], rig.call("audio_state").value);
  auto tube = frames_to(rig.fw, "tube");
  ASSERT_EQ(tube.size(), 6u);
  EXPECT_EQ(tube[0]["waveform"].size(), 128u);
  // Asked again, the window is sent what it now asks for, by the same timer.
  ASSERT_TRUE(rig.call("audio_visual_watch", {{"waveform", true}}).ok);
  rig.fw.clear_emitted();
  EXPECT_EQ(rig.fw.run_timers(), 1);
  main = frames_to(rig.fw, "main");
  ASSERT_EQ(main.size(), 1u);
  EXPECT_TRUE(main[0].contains("waveform") && !main[0].contains("spectrum"));
  // Minimised, the window is sent nothing; a window that is gone loses its watch.
  rig.fw.inject_event({.label = "main", .kind = platform::WindowEventKind::Minimized});
  rig.fw.destroy("tube");
  rig.fw.clear_emitted();
  // The timer still runs for the minimised window, whose watch is kept, yet it sends nothing. That
  // is why frames return after Unminimized without a new watch.
  EXPECT_EQ(rig.fw.run_timers(), 1);
  EXPECT_TRUE(rig.fw.emitted().empty());
  rig.fw.inject_event({.label = "main", .kind = platform::WindowEventKind::Unminimized});
  EXPECT_EQ(rig.fw.run_timers(), 1);
  EXPECT_EQ(frames_to(rig.fw, "main").size(), 1u);
  // Unwatched, the timer stops with the last watch.
  ASSERT_TRUE(rig.call("audio_visual_unwatch").ok);
  rig.fw.clear_emitted();
  // Main was the last watcher, as the watch of tube went with its window. With a watch left over
  // for tube this would still be 1.
  EXPECT_EQ(rig.fw.run_timers(), 0);
  EXPECT_TRUE(rig.fw.emitted().empty());
  // A quiet watch is sent thirty silent frames (the engine is idle), then none until the sound is back.
  ASSERT_TRUE(rig.call("audio_visual_watch", {{"spectrum", true}, {"quiet", true}}).ok);
  // Forty ticks are run to show that the count stops: ticks 31 to 40 send nothing.
  for (int i = 0; i < 40; ++i) rig.fw.run_timers();
  EXPECT_EQ(frames_to(rig.fw, "main").size(), 30u);
}

// A page slower than the frames (a loaded machine) is sent the next one only once it has taken
// the last: nothing piles up in front of its heartbeat and its answers, and the frame it gets is
// the latest.
TEST(AudioCommands, APageThatHasNotTakenItsLastFrameIsSentNoOther) {
  CommandRig rig;
  for (const char* label : {"main", "tube"}) rig.fw.create_window({.label = label});
  ASSERT_TRUE(rig.call("audio_visual_watch", {{"spectrum", true}}).ok);
  ASSERT_TRUE(rig.call("audio_visual_watch", {{"waveform", true}}, "tube").ok);
  // From here on the fake keeps sent frames as not yet taken, like a page that is busy. Of the
  // five ticks that follow, the first sends a frame to both windows and the other four skip them
  // and queue nothing.
  rig.fw.hold_handled(true);
  for (int i = 0; i < 5; ++i) rig.fw.run_timers();
  EXPECT_EQ(frames_to(rig.fw, "main").size(), 1u);
  EXPECT_EQ(frames_to(rig.fw, "tube").size(), 1u);
  // The main window takes its frame; the screen is still busy with its own.
  rig.fw.finish_handled();
  rig.fw.clear_emitted();
  // finish_handled has completed the held frames, so this one tick sends a single new frame to
  // both windows, which is then held in turn.
  rig.fw.run_timers();
  EXPECT_EQ(frames_to(rig.fw, "main").size(), 1u);
  EXPECT_EQ(frames_to(rig.fw, "tube").size(), 1u);
  rig.fw.hold_handled(false);
  // Turning the hold off does not complete what is already held; this call does, and answers 2,
  // one frame per window. After it frames count as taken at once, so three ticks give three
  // frames.
  EXPECT_EQ(rig.fw.finish_handled(), 2);
  rig.fw.clear_emitted();
  for (int i = 0; i < 3; ++i) rig.fw.run_timers();
  EXPECT_EQ(frames_to(rig.fw, "main").size(), 3u);
}

