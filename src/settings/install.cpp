/*
 * Connects the settings object to the state file, the commands and page loads. Saving copies the
 * live values out, restoring checks and stores them, and announcing marks them restored and
 * broadcasts them. The callbacks look Settings up at each run and do nothing while it is absent.
 */
#include "settings/install.h"

#include <algorithm>
#include <memory>

#include "settings/commands.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "settings/snapshot.h"
#include "state/legacy_kinds.h"
#include "state/state_store.h"

namespace nuvra {
namespace {

void capture_settings(const Settings& s, Persisted& p) {
  const SettingsSnapshot snap = take_snapshot(s);
  p.countdown = snap.countdown;
  p.shuffle = snap.shuffle;
  p.repeat = snap.repeat;
  p.visual = snap.visual;
  p.peaks = snap.peaks;
  p.echo = snap.echo;
  p.falloff = snap.falloff;
  p.grip = snap.grip;
  p.round = snap.round;
  p.lang = snap.lang;
  // These five are not part of the snapshot sent to the windows, so they are read from the object
  // itself.
  p.skip_silence = s.skip_silence.load();
  p.level_match = s.level_match.load();
  p.crt = s.crt.load();
  p.vis = s.vis.load();
  p.screen = s.screen();
}

// The stored values, with the ranges the settings commands keep.
void restore_settings(Settings& s, const Persisted& p) {
  s.skip_silence = p.skip_silence;
  s.level_match = p.level_match;
  s.crt = p.crt;
  s.vis = p.vis;
  s.set_screen(resolve_screen_kind(p));
  s.grip = clamp_grip(p.grip);
  s.round = p.round;
  s.set_lang(normalize_language(p.lang));
  s.countdown = p.countdown;
  s.shuffle = p.shuffle;
  s.repeat = p.repeat;
  // A stored mode beyond the known four is damage, not a wish for the last one.
  s.visual = p.visual > 3 ? 0 : p.visual;
  s.peaks = p.peaks;
  s.echo = p.echo;
  // Too high a value is lowered to the top one here, unlike the mode above: a stored 7 becomes
  // falloff 2 but visual 0.
  s.falloff = std::min<std::uint8_t>(p.falloff, 2);
}

}  // namespace

StatePart settings_state_part(App& app) {
  StatePart part;
  // The callbacks hold the app by reference, so it must outlive the part.
  part.save = [&app](Persisted& p) {
    if (Settings* s = app.try_state<Settings>()) capture_settings(*s, p);
  };
  part.restore = [&app](const Persisted& p) {
    if (Settings* s = app.try_state<Settings>()) restore_settings(*s, p);
  };
  part.announce = [&app] {
    // The flag goes up before the broadcast, so whoever reacts to the message finds it already
    // true.
    if (Settings* s = app.try_state<Settings>()) s->restored = true;
    emit_settings_restored(app);
  };
  return part;
}

Result<void> install_settings(Install& in) {
  App& app = in.app;
  app.manage(std::make_shared<Settings>());
  register_settings_commands(in.commands);
  add_state_part(app, settings_state_part(app));
  app.fw().on_page_load = [&app](const std::string& label, const std::string&) { on_page_load(app, label); };
  return {};
}

}  // namespace nuvra
