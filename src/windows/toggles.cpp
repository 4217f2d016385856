// The toggle commands of the auxiliary windows: one pattern, six members that differ in their
// messages, in how the shown window is placed and in whether the state file is written.
#include <functional>

#include "library/library_events.h"
#include "platform/log.h"
#include "windows/aux_commands.h"
#include "windows/aux_windows.h"
#include "windows/placement.h"
#include "windows/window_ops.h"

namespace nuvra {

namespace {

struct Toggle {
  const char* label;
  const char* hide_failed;  // followed by the error
  const char* show_failed;
  std::function<void(App&, const std::string&)> place;
  bool saves = true;
  // The lyrics window counts as hidden even when hiding failed: saved, answered false, not logged.
  bool hide_failure_ignored = false;
};

bool toggle(App& app, const Toggle& t) {
  auto label = open_aux_window(app, t.label);
  if (!label) return false;
  if (window_visible(app, *label)) {
    if (auto r = window_hide(app, *label); !r && !t.hide_failure_ignored) {
      // Still visible: nothing changed, so nothing is saved.
      log::warn(kWindowsLog, t.hide_failed + r.error());
      return true;
    }
    if (t.saves) save_state_now(app);
    return false;
  }
  if (auto r = window_show(app, *label); !r) {
    log::warn(kWindowsLog, t.show_failed + r.error());
    return false;
  }
  t.place(app, *label);
  bring_on_screen(app, {*label});
  (void)window_focus(app, *label);
  if (t.saves) save_state_now(app);
  return true;
}

}  // namespace

bool playlist_toggle(App& app) {
  return toggle(app, {"playlist", "nie mogę schować listy: ", "nie mogę pokazać listy: ",
                      place_playlist});
}

bool library_toggle(App& app) {
  return toggle(app, {"library", "nie mogę schować zbioru list: ", "nie mogę pokazać zbioru list: ",
                      [](App& a, const std::string& l) {
                        place_library(a, l);
                        emit_library_changed(a);
                      }});
}

bool lyrics_toggle(App& app) {
  return toggle(app, {"lyrics", "", "nie mogę pokazać okna tekstu: ",
                      [](App& a, const std::string& l) { place_lyrics(a, l, load_layouts(a).lyrics); },
                      /*saves=*/true, /*hide_failure_ignored=*/true});
}

bool eq_toggle(App& app) {
  return toggle(app, {"equalizer", "nie mogę schować korektora: ", "nie mogę pokazać korektora: ",
                      [](App& a, const std::string& l) { place_equalizer(a, l, load_layouts(a).eq); }});
}

bool turntable_toggle(App& app) {
  return toggle(app, {"turntable", "nie mogę schować gramofonu: ", "nie mogę pokazać gramofonu: ",
                      [](App& a, const std::string& l) {
                        // Placed once per run; later shows leave it where the user put it.
                        if (!a.state<Dock>().turntable_placed.exchange(true))
                          place_turntable(a, l, load_layouts(a).turntable);
                      }});
}

bool cassette_toggle(App& app) {
  return toggle(app, {"cassette", "nie mogę schować kasety: ", "nie mogę pokazać kasety: ",
                      [](App& a, const std::string& l) {
                        if (!a.state<Dock>().cassette_placed.exchange(true)) place_cassette(a, l);
                      },
                      /*saves=*/false});
}

bool aux_window_visible(App& app, const std::string& label) { return window_visible(app, label); }

}  // namespace nuvra
