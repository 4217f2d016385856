/*
 * Registers the commands that read and change the shared Settings. A setter reads its arguments,
 * fetches the Settings, brings the value into range and stores it, then announces it where an
 * event exists and asks for a save where the value is kept. The store comes before the broadcast
 * and the save request, so whoever reacts to them reads the new value. Setters that may adjust or
 * refuse a value answer with the one in force, and the caller should use that answer instead of
 * what it sent.
 */
#include "settings/commands.h"

#include <algorithm>

#include "settings/broadcast.h"
#include "settings/hung_visuals.h"
#include "settings/language.h"
#include "settings/screen_kind.h"
#include "settings/settings.h"
#include "settings/snapshot.h"

namespace nuvra {
namespace {

using Flag = std::atomic<bool> Settings::*;

// A getter of one flag.
void add_flag_getter(CommandTable& t, const char* name, Flag flag) {
  // The handler runs long after this function has returned, so it captures the member pointer by
  // value.
  t.add(name, [flag](Call& c) -> Answer {
    auto s = c.shared<Settings>("settings");
    if (!s) return s.take_error();
    return Json(((**s).*flag).load());
  });
}

// A setter of one flag: store, broadcast (when it has an event), save (when stored), answer value.
void add_flag_setter(CommandTable& t, const char* name, Flag flag, const char* event,
                     const char* warning, bool saves) {
  // `event` and `warning` are captured as bare pointers, so the texts must live as long as the
  // command table; string literals do.
  t.add(name, [flag, event, warning, saves](Call& c) -> Answer {
    auto value = c.arg<bool>("value");
    if (!value) return value.take_error();
    auto s = c.shared<Settings>("settings");
    if (!s) return s.take_error();
    ((**s).*flag).store(*value);
    if (event) broadcast(c.app, event, Json(*value), warning);
    // False for a flag that lasts only for the session, such as `visualisation_active`.
    if (saves) request_save(c.app);
    return Json(*value);
  });
}

Answer screen_kind_set(Call& c) {
  auto value = c.arg<std::string>("value");
  if (!value) return value.take_error();
  auto s = c.shared<Settings>("settings");
  if (!s) return s.take_error();
  // An unknown kind is refused here without the file read below.
  bool accepted = is_valid_screen_kind(*value);
  if (accepted) {
    // Read before any lock is taken: the file read must not hold up other users of `screen`.
    auto hung = read_hung_visuals();
    accepted = std::find(hung.begin(), hung.end(), *value) == hung.end();
  }
  // A refusal is not an error: the answer is the kind still in use, and nothing is stored,
  // broadcast or saved.
  if (!accepted) return Json((**s).screen());
  (**s).set_screen(*value);
  broadcast(c.app, "screen:kind", Json(*value), "nie mogę rozgłosić rodzaju wizualizacji: ");
  request_save(c.app);
  return Json(*value);
}

Answer language_set(Call& c) {
  auto value = c.arg<std::string>("value");
  if (!value) return value.take_error();
  auto s = c.shared<Settings>("settings");
  if (!s) return s.take_error();
  // The normalized code, not the text received, is what gets stored, broadcast and answered.
  std::string code = normalize_language(*value);
  (**s).set_lang(code);
  broadcast(c.app, "settings:lang", Json(code), "nie mogę rozgłosić języka: ");
  request_save(c.app);
  return Json(code);
}

Answer visual_style_set(Call& c) {
  // All three arguments are read before the first store, so a bad `falloff` does not leave `peaks`
  // and `echo` half applied. A falloff above 2 is stored as 2.
  auto peaks = c.arg<bool>("peaks");
  if (!peaks) return peaks.take_error();
  auto echo = c.arg<bool>("echo");
  if (!echo) return echo.take_error();
  auto falloff = c.arg<std::uint8_t>("falloff");
  if (!falloff) return falloff.take_error();
  auto s = c.shared<Settings>("settings");
  if (!s) return s.take_error();
  (**s).peaks.store(*peaks);
  (**s).echo.store(*echo);
  (**s).falloff.store(std::min<std::uint8_t>(*falloff, 2));
  emit_settings_restored(c.app);
  request_save(c.app);
  return Json();
}

Answer slider_grip_set(Call& c) {
  auto value = c.arg<std::uint8_t>("value");
  if (!value) return value.take_error();
  auto s = c.shared<Settings>("settings");
  if (!s) return s.take_error();
  // Values outside the range are moved to its nearest end, not refused: 90 is stored and answered
  // as 100, and 200 as 150.
  std::uint8_t grip = clamp_grip(*value);
  (**s).grip.store(grip);
  broadcast(c.app, "settings:grip", Json(grip), "nie mogę rozgłosić wielkości suwaków: ");
  request_save(c.app);
  return Json(grip);
}

Answer set_visualiser_mode(Call& c) {
  // A mode above 3 is stored as 3, so 9 becomes 3. The answer is null and no event is sent, so a
  // caller learns the stored mode through "visualiser_mode".
  auto value = c.arg<std::uint8_t>("value");
  if (!value) return value.take_error();
  auto s = c.shared<Settings>("settings");
  if (!s) return s.take_error();
  (**s).visual.store(std::min<std::uint8_t>(*value, 3));
  request_save(c.app);
  return Json();
}

Answer set_clock_countdown(Call& c) {
  auto value = c.arg<bool>("value");
  if (!value) return value.take_error();
  auto s = c.shared<Settings>("settings");
  if (!s) return s.take_error();
  (**s).countdown.store(*value);
  request_save(c.app);
  return Json();
}

Answer set_playback_modes(Call& c) {
  // Both arguments are read before either is stored, so a missing `repeat` leaves `shuffle` as it
  // was.
  auto shuffle = c.arg<bool>("shuffle");
  if (!shuffle) return shuffle.take_error();
  auto repeat = c.arg<bool>("repeat");
  if (!repeat) return repeat.take_error();
  auto s = c.shared<Settings>("settings");
  if (!s) return s.take_error();
  (**s).shuffle.store(*shuffle);
  (**s).repeat.store(*repeat);
  request_save(c.app);
  return Json();
}

// A getter of one of the text or number settings.
template <class F>
void add_getter(CommandTable& t, const char* name, F read) {
  // `read` is copied into the handler and gets the live Settings at each call, so the answer is
  // the value at that moment and not the one at registration.
  t.add(name, [read](Call& c) -> Answer {
    auto s = c.shared<Settings>("settings");
    if (!s) return s.take_error();
    return read(**s);
  });
}

}  // namespace

// The lower bound also lifts 0 to 100, so a stored grip that went through here is never zero.
std::uint8_t clamp_grip(std::uint8_t value) {
  return std::clamp<std::uint8_t>(value, 100, 150);
}

void register_settings_commands(CommandTable& t) {
  add_getter(t, "settings_snapshot", [](Settings& s) -> Json {
    // Answers null until the `restored` flag is set, so a window can tell settings that are not
    // loaded yet from real values.
    if (!s.restored.load()) return Json();
    return to_json(take_snapshot(s));
  });
  add_getter(t, "language", [](Settings& s) -> Json { return s.lang(); });
  t.add("language_set", language_set);
  add_getter(t, "screen_kind", [](Settings& s) -> Json { return s.screen(); });
  t.add("screen_kind_set", screen_kind_set);
  add_flag_getter(t, "screen_vis", &Settings::vis);
  add_flag_setter(t, "screen_vis_set", &Settings::vis, "screen:vis",
                  "nie mogę rozgłosić trybu ekranu: ", true);
  add_flag_getter(t, "screen_crt", &Settings::crt);
  add_flag_setter(t, "screen_crt_set", &Settings::crt, "screen:style",
                  "nie mogę rozgłosić wyglądu ekranu: ", true);
  add_flag_getter(t, "visualisation_active", &Settings::visualisation_active);
  // The last argument is false, so changing this flag is broadcast but requests no save.
  add_flag_setter(t, "visualisation_active_set", &Settings::visualisation_active,
                  "visualisation:active", "nie mogę rozgłosić stanu wizualizacji: ", false);
  t.add("visual_style_set", visual_style_set);
  // The number is a std::uint8_t, which Json keeps as a number and not as a character.
  add_getter(t, "visualiser_mode", [](Settings& s) -> Json { return s.visual.load(); });
  t.add("set_visualiser_mode", set_visualiser_mode);
  add_getter(t, "slider_grip", [](Settings& s) -> Json { return s.grip.load(); });
  t.add("slider_grip_set", slider_grip_set);
  add_flag_getter(t, "slider_round", &Settings::round);
  add_flag_setter(t, "slider_round_set", &Settings::round, "settings:thumb",
                  "nie mogę rozgłosić kształtu uchwytu: ", true);
  add_flag_getter(t, "clock_countdown", &Settings::countdown);
  t.add("set_clock_countdown", set_clock_countdown);
  // The keys match the argument names of "set_playback_modes", so the answer can be sent back as
  // its arguments.
  add_getter(t, "playback_modes", [](Settings& s) -> Json {
    Json j = Json::object();
    j["shuffle"] = s.shuffle.load();
    j["repeat"] = s.repeat.load();
    return j;
  });
  t.add("set_playback_modes", set_playback_modes);
}

}  // namespace nuvra
