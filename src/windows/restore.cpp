/*
 * Rebuilds the window arrangement at start-up in two steps that must run in order. The first
 * settles the main window and stores its position in the Dock; the second opens, shows and places
 * the other windows while that position is held, then releases it. Only after that are the windows
 * corrected for the monitors, first as a group and then singly, and the focus returns to the main
 * window.
 */
#include "windows/restore.h"

#include <functional>

#include "platform/log.h"
#include "windows/aux_windows.h"
#include "windows/dock.h"
#include "windows/geometry.h"
#include "windows/placement.h"
#include "windows/window_ops.h"
#include "windows/window_table.h"

namespace nuvra {

namespace {

// One row of the restore table. `show_failed` is a prefix that the error text is appended to, and
// `place` runs only after a successful show.
struct Reopen {
  const char* label;
  bool open;
  const char* show_failed;
  std::function<void(App&, const std::string&)> place;
};

}  // namespace

bool restore_main_position(App& app, const std::optional<MainLayout>& main) {
  if (!window_exists(app, "main")) return false;
  // Starts from the current position, so placements still have an anchor when nothing is
  // remembered or the remembered point is off the monitors.
  std::optional<Point> anchor = window_position(app, "main");
  if (main) {
    const Point remembered{main->x, main->y};
    if (on_monitor(app, remembered)) {
      if (auto r = window_move(app, "main", remembered.x, remembered.y); !r)
        log::warn(kWindowsLog, "nie mogę ustawić położenia okna głównego: " + r.error());
      // The remembered point becomes the anchor even if the move failed.
      anchor = remembered;
    } else {
      log::info(kWindowsLog, "pomijam zapamiętane położenie okna głównego: poza monitorami");
    }
  }
  app.state<Dock>().set_restored_main(anchor);
  return true;
}

void restore_windows(App& app, const StoredLayouts& p) {
  // The lambdas refer to `p`, which is enough because the table is used only within this call. A
  // missing record counts as closed; equalizer and turntable have separate open flags because
  // their records hold just an offset.
  const Reopen windows[] = {
      {"playlist", p.playlist && p.playlist->visible, "nie mogę przywrócić okna listy: ",
       place_playlist},
      {"library", p.shelf && p.shelf->visible, "nie mogę przywrócić okna zbioru list: ",
       place_library},
      {"tube", p.tube && p.tube->visible, "nie mogę przywrócić okna ekranu: ",
       [&](App& a, const std::string& l) { place_tube(a, l, p.tube); }},
      {"equalizer", p.eq_open, "nie mogę przywrócić okna korektora: ",
       [&](App& a, const std::string& l) { place_equalizer(a, l, p.eq); }},
      {"turntable", p.turntable_open, "nie mogę przywrócić okna gramofonu: ",
       [&](App& a, const std::string& l) { place_turntable(a, l, p.turntable); }},
      {"lyrics", p.lyrics && p.lyrics->visible, "nie mogę przywrócić okna tekstu: ",
       [&](App& a, const std::string& l) { place_lyrics(a, l, p.lyrics); }},
  };
  // A window that cannot be opened or shown is skipped without stopping the ones after it.
  for (const auto& w : windows) {
    if (!w.open) continue;
    auto label = open_aux_window(app, w.label);
    if (!label) continue;
    if (*label == "tube") (void)window_set_min_size(app, *label, 200, 200);
    if (auto r = window_show(app, *label); !r) {
      log::warn(kWindowsLog, w.show_failed + r.error());
      continue;
    }
    w.place(app, *label);
  }
  // Released after the last placement, which needs it, and before the shifts below, which may move
  // the main window and make the held position outdated.
  app.state<Dock>().set_restored_main(std::nullopt);

  std::vector<std::string> group{"main"};
  for (auto& l : open_aux_labels(app)) group.push_back(std::move(l));
  // The common shift goes first so that docked windows keep their distances.
  bring_on_screen(app, group);
  // The group shift looks at the anchor alone, so a window far to its side can still lie outside;
  // this pass corrects such windows one by one, at the cost of their offset.
  for (const auto& l : group) bring_on_screen(app, {l});
  (void)window_focus(app, "main");
}

std::vector<std::string> open_aux_labels(App& app) {
  std::vector<std::string> out;
  for (auto& l : app.fw().labels())
    if (l != "main" && is_page_window(l)) out.push_back(std::move(l));
  return out;
}

}  // namespace nuvra
