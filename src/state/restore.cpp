#include "state/restore.h"

#include <algorithm>
#include <cmath>

#include "app/core/app.h"
#include "settings/commands.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "settings/snapshot.h"
#include "state/legacy_kinds.h"
#include "state/state_store.h"

namespace nuvra {
namespace {

// NaN has no place in 0..1; it falls to the lower end.
float unit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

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
  s.falloff = std::min<std::uint8_t>(p.falloff, 2);
}

void restore_state(App& app, Persisted p) {
  StateStore* store = app.try_state<StateStore>();
  static const StateLinks kNone;
  const StateLinks& links = store ? store->links : kNone;
  Settings* settings = app.try_state<Settings>();

  if (links.restore_library)
    links.restore_library(LibraryState{p.library, p.favorites, p.active}, p.entries);
  if (settings) restore_settings(*settings, p);
  if (links.restore_skin) links.restore_skin(p.skin);
  if (links.replace_queue) links.replace_queue(p.entries, p.current);
  if (links.set_volume_balance) links.set_volume_balance(unit(p.volume), unit(p.balance));
  if (links.set_eq)
    links.set_eq(EqValues{p.eq_on, p.eq_preamp, p.eq_bands, p.eq_frequencies, p.eq_qualities});

  // Without the main window there is nothing to place windows against, and the windows that poll
  // the snapshot keep waiting.
  if (!app.fw().window("main")) return;
  if (links.restore_main_position) links.restore_main_position(p.main);
  if (settings) settings->restored = true;
  if (links.fix_tag_captions) links.fix_tag_captions();
  emit_settings_restored(app);
  if (links.emit_library_changed) links.emit_library_changed();
  if (links.reopen_windows) links.reopen_windows(p);
}

void restore_from_state_file(App& app) {
  Persisted p = load_state(app);
  const bool skip_silence = p.skip_silence, level_match = p.level_match;
  restore_state(app, std::move(p));
  StateStore* store = app.try_state<StateStore>();
  if (store && store->links.set_engine_flags)
    store->links.set_engine_flags(skip_silence, level_match);
}

void on_page_load(App& app, const std::string& label) {
  if (label == "main") emit_settings_restored(app);
}

}  // namespace nuvra
