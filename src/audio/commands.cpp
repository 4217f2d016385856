#include "audio/commands.h"

#include <algorithm>

#include "audio/decode/extensions.h"
#include "audio/engine/engine.h"
#include "audio/visual_push.h"
#include "common/json_writer.h"
#include "settings/settings.h"

namespace nuvra {
namespace {

using audio::Engine;

// The spectrum or the waveform as the array it is; with "with_state" set, the array under "values"
// beside the engine's state under "state" (the answer of audio_state), so a window that moves its
// clock with the picture reads both in one round trip.
Answer analysis(Call& c, Engine& engine, Json values) {
  auto with_state = c.opt<bool>("with_state");
  if (!with_state) return with_state.take_error();
  if (!with_state->value_or(false)) return values;
  Json both = Json::object();
  both["values"] = std::move(values);
  both["state"] = audio::to_json(engine.snapshot());
  return both;
}

// A transport command: null, or the error of Engine::send. Every window hears that the engine
// was moved, with the command's name, so a page that reads the state only while something moves
// (the main window, paused) reads it again at once, whichever window sent the command.
Answer transport(Call& c, audio::AudioCommand command) {
  auto engine = c.shared<Engine>("engine");
  if (!engine) return engine.take_error();
  if (auto r = (*engine)->send(std::move(command)); !r) return r.take_error();
  c.app.emit("audio:transport", Json(c.command));
  return {};
}

// Volume and balance: the value limited to 0..1, stored for the next device period.
Answer set_unit(Call& c, void (Engine::*set)(float)) {
  auto value = c.arg<float>("value");
  if (!value) return value.take_error();
  auto engine = c.shared<Engine>("engine");
  if (!engine) return engine.take_error();
  ((**engine).*set)(*value);
  return {};
}

void register_transport(CommandTable& t) {
  t.add("audio_load", [](Call& c) -> Answer {
    auto path = c.arg<std::string>("path");
    if (!path) return path.take_error();
    auto engine = c.shared<Engine>("engine");
    if (!engine) return engine.take_error();
    auto info = (*engine)->load(*path);
    if (!info) return info.take_error();
    c.app.port<audio::TrackLoaded>().loaded(c.app, *path);
    return audio::to_json(*info);
  });
  t.add("audio_play", [](Call& c) { return transport(c, audio::cmd::Play{}); });
  t.add("audio_pause", [](Call& c) { return transport(c, audio::cmd::Pause{}); });
  t.add("audio_stop", [](Call& c) { return transport(c, audio::cmd::Stop{}); });
  t.add("audio_seek", [](Call& c) -> Answer {
    auto seconds = c.arg<double>("seconds");
    if (!seconds) return seconds.take_error();
    return transport(c, audio::cmd::Seek{*seconds});
  });
}

void register_levels(CommandTable& t) {
  t.add("audio_set_volume", [](Call& c) { return set_unit(c, &Engine::set_volume); });
  t.add("audio_set_balance", [](Call& c) { return set_unit(c, &Engine::set_balance); });
  t.add("audio_state", [](Call& c) -> Answer {
    auto engine = c.shared<Engine>("engine");
    if (!engine) return engine.take_error();
    return audio::to_json((*engine)->snapshot());
  });
  t.add("audio_extensions", [](Call&) -> Answer {
    Json a = Json::array();
    for (auto e : audio::AUDIO_EXTENSIONS) a.push_back(std::string(e));
    return a;
  });
}

void register_switches(CommandTable& t) {
  t.add("skip_silence_set", [](Call& c) -> Answer {
    auto value = c.arg<bool>("value");
    if (!value) return value.take_error();
    auto settings = c.shared<Settings>("settings");
    if (!settings) return settings.take_error();
    (*settings)->skip_silence.store(*value);
    if (auto* engine = c.app.try_state<Engine>()) engine->set_skip_silence(*value);
    request_save(c.app);
    return Json(*value);
  });
  t.add("skip_silence", [](Call& c) -> Answer {
    auto settings = c.shared<Settings>("settings");
    if (!settings) return settings.take_error();
    return Json((*settings)->skip_silence.load());
  });
  t.add("level_match_set", [](Call& c) -> Answer {
    auto value = c.arg<bool>("value");
    if (!value) return value.take_error();
    auto settings = c.shared<Settings>("settings");
    if (!settings) return settings.take_error();
    (*settings)->level_match.store(*value);
    if (auto* engine = c.app.try_state<Engine>()) engine->set_level_match(*value);
    request_save(c.app);
    return Json(*value);
  });
  t.add("level_match", [](Call& c) -> Answer {
    auto settings = c.shared<Settings>("settings");
    if (!settings) return settings.take_error();
    return Json((*settings)->level_match.load());
  });
}

void register_equalizer(CommandTable& t) {
  t.add("eq_set", [](Call& c) -> Answer {
    auto preamp = c.arg<float>("preamp");
    if (!preamp) return preamp.take_error();
    auto gains = c.arg<std::vector<float>>("bands");
    if (!gains) return gains.take_error();
    auto freqs = c.arg<std::vector<float>>("frequencies");
    if (!freqs) return freqs.take_error();
    auto qs = c.arg<std::vector<float>>("qualities");
    if (!qs) return qs.take_error();
    auto engine = c.shared<Engine>("engine");
    if (!engine) return engine.take_error();
    (*engine)->set_eq(*preamp, *gains, *freqs, *qs);
    return {};
  });
  t.add("eq_on_set", [](Call& c) -> Answer {
    auto value = c.arg<bool>("value");
    if (!value) return value.take_error();
    auto engine = c.shared<Engine>("engine");
    if (!engine) return engine.take_error();
    (*engine)->set_eq_on(*value);
    request_save(c.app);
    return Json(*value);
  });
  t.add("eq_state", [](Call& c) -> Answer {
    auto engine = c.shared<Engine>("engine");
    if (!engine) return engine.take_error();
    // Until the state file has been applied the window would show defaults it then overwrites.
    auto* settings = c.app.try_state<Settings>();
    if (!settings || !settings->restored.load()) return {};
    return audio::to_json((*engine)->eq_state());
  });
}

void register_analysis(CommandTable& t) {
  t.add("audio_spectrum", [](Call& c) -> Answer {
    auto engine = c.shared<Engine>("engine");
    if (!engine) return engine.take_error();
    return analysis(c, **engine, json_f32_array((*engine)->spectrum()));
  });
  t.add("audio_waveform", [](Call& c) -> Answer {
    auto engine = c.shared<Engine>("engine");
    if (!engine) return engine.take_error();
    return analysis(c, **engine, json_f32_array((*engine)->waveform()));
  });
  // The page is sent the spectrum, the waveform or both as "audio:visual" events until it asks
  // to stop (or its window or page is gone); "quiet" stops the frames while the sound is silent.
  t.add("audio_visual_watch", [](Call& c) -> Answer {
    audio::VisualWatch what;
    for (auto [key, flag] : {std::pair{"spectrum", &what.spectrum}, std::pair{"waveform", &what.waveform},
                             std::pair{"quiet", &what.quiet}}) {
      auto value = c.opt<bool>(key);
      if (!value) return value.take_error();
      *flag = value->value_or(false);
    }
    if (!what.spectrum && !what.waveform) return Answer::failure("audio_visual_watch: brak rodzaju danych");
    if (auto engine = c.shared<Engine>("engine"); !engine) return engine.take_error();
    auto push = c.shared<audio::VisualPush>("visual push");
    if (!push) return push.take_error();
    (*push)->watch(c.app, c.window_label, what);
    return {};
  });
  t.add("audio_visual_unwatch", [](Call& c) -> Answer {
    auto push = c.shared<audio::VisualPush>("visual push");
    if (!push) return push.take_error();
    (*push)->unwatch(c.window_label);
    return {};
  });
  t.add("audio_mood", [](Call& c) -> Answer {
    auto engine = c.shared<Engine>("engine");
    if (!engine) return engine.take_error();
    return json_f32((*engine)->mood());
  });
  t.add("audio_listen", [](Call& c) -> Answer {
    auto engine = c.shared<Engine>("engine");
    if (!engine) return engine.take_error();
    if (auto r = (*engine)->listen(); !r) return r.take_error();
    return {};
  });
  t.add("audio_unlisten", [](Call& c) -> Answer {
    auto engine = c.shared<Engine>("engine");
    if (!engine) return engine.take_error();
    (*engine)->unlisten();
    return {};
  });
}

}  // namespace

void register_audio_commands(CommandTable& table) {
  register_transport(table);
  register_levels(table);
  register_switches(table);
  register_equalizer(table);
  register_analysis(table);
}

}  // namespace nuvra
