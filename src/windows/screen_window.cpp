// Showing and hiding the screen window and hiding the lyrics window without toggling.
#include "platform/log.h"
#include "windows/aux_commands.h"
#include "windows/aux_windows.h"
#include "windows/placement.h"
#include "windows/ready.h"
#include "windows/window_ops.h"

namespace nuvra {

void tube_show(App& app) {
  auto label = open_aux_window(app, "tube");
  if (!label) return;
  // Callers send `tube:command` right after this returns; the page must be listening by then.
  if (!wait_window_ready(app, *label))
    log::warn(kWindowsLog, "okno odtwarzacza YouTube nie zgłosiło gotowości");
  (void)window_set_min_size(app, *label, 200, 200);
  if (!window_visible(app, *label)) {
    // Placed while still hidden: the window manager maps it there. A move sent right after the
    // show can reach the window manager before it has placed the window by its own rule, which
    // then wins (the screen would cover the main window).
    place_tube(app, *label, load_layouts(app).tube);
    if (auto r = window_show(app, *label); !r) {
      log::warn(kWindowsLog, "nie mogę pokazać odtwarzacza YouTube: " + r.error());
      return;
    }
    save_state_now(app);
  }
  bring_on_screen(app, {*label});
  (void)window_focus(app, *label);
}

void tube_hide(App& app) {
  if (!window_visible(app, "tube")) return;
  if (auto r = window_hide(app, "tube"); !r) {
    log::warn(kWindowsLog, "nie mogę schować odtwarzacza YouTube: " + r.error());
    return;
  }
  save_state_now(app);
}

void lyrics_hide(App& app) {
  if (!window_exists(app, "lyrics")) return;
  (void)window_hide(app, "lyrics");
  save_state_now(app);
}

}  // namespace nuvra
