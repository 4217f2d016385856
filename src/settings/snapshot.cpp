/*
 * Copies the shared settings into a plain struct, turns that into JSON and broadcasts it. A load
 * of the main page and the end of a restore both lead to the same broadcast, so the windows get
 * one format from either.
 */
#include "settings/snapshot.h"

#include "app/core/app.h"
#include "settings/broadcast.h"
#include "settings/settings.h"

namespace nuvra {

SettingsSnapshot take_snapshot(const Settings& s) {
  SettingsSnapshot out;
  out.countdown = s.countdown.load();
  out.shuffle = s.shuffle.load();
  out.repeat = s.repeat.load();
  out.visual = s.visual.load();
  out.peaks = s.peaks.load();
  out.echo = s.echo.load();
  out.falloff = s.falloff.load();
  out.grip = s.grip.load();
  out.round = s.round.load();
  // The only text here: lang() takes its own mutex for the copy, so the caller must not hold it.
  out.lang = s.lang();
  return out;
}

Json to_json(const SettingsSnapshot& s) {
  return Json{{"countdown", s.countdown}, {"shuffle", s.shuffle}, {"repeat", s.repeat},
              {"visual", s.visual},       {"peaks", s.peaks},     {"echo", s.echo},
              {"falloff", s.falloff},     {"grip", s.grip},       {"round", s.round},
              {"lang", s.lang}};
}

void on_page_load(App& app, const std::string& label) {
  if (label == "main") emit_settings_restored(app);
}

void emit_settings_restored(App& app) {
  Settings* s = app.try_state<Settings>();
  // A page may load before Settings exists; then nothing is sent.
  if (!s) return;
  broadcast(app, "settings:restored", to_json(take_snapshot(*s)),
            "nie mogę rozgłosić odtworzonych ustawień: ");
}

}  // namespace nuvra
