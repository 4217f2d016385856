/*
 * Minimises and restores the page windows together with the main window, using a list in Dock as
 * memory between the two events. restore_with_main handles both directions, depending on main's
 * state when it is called. minimise_with_window starts from another window and takes main down
 * with it.
 */
#include "windows/group_minimise.h"

#include <algorithm>

#include "windows/dock.h"
#include "windows/window_ops.h"
#include "windows/window_table.h"

namespace nuvra {

namespace {
bool listed(const std::vector<std::string>& v, const std::string& label) {
  return std::find(v.begin(), v.end(), label) != v.end();
}
}  // namespace

void restore_with_main(App& app) {
  auto main_minimised = window_minimized(app, "main");
  if (!main_minimised) return;
  Dock& dock = app.state<Dock>();
  std::lock_guard lock(dock.minimised_mutex);
  auto& group = dock.minimised_with_main;
  if (*main_minimised) {
    for (const auto& label : app.fw().labels()) {
      if (label == "main" || !is_page_window(label) || listed(group, label)) continue;
      auto w = app.fw().window(label);
      // A window already minimised is left off the list, so main's return does not bring it back.
      if (!w || !w->visible || w->minimized) continue;
      (void)window_minimize(app, label);
      group.push_back(label);  // also after a failed minimise: the restore then finds it as it is
    }
    return;
  }
  for (const auto& label : std::exchange(group, {}))
    if (window_exists(app, label)) (void)window_unminimize(app, label);
}

void minimise_with_window(App& app, const std::string& label) {
  if (label == "main") return;
  auto minimised = window_minimized(app, label);
  if (!minimised || !*minimised) return;
  auto main_minimised = window_minimized(app, "main");
  if (!main_minimised || *main_minimised) return;
  if (is_page_window(label)) {
    Dock& dock = app.state<Dock>();
    std::lock_guard lock(dock.minimised_mutex);
    // Recorded before main goes down: restore_with_main skips windows that are already minimised
    // and would not add this one.
    if (!listed(dock.minimised_with_main, label)) dock.minimised_with_main.push_back(label);
  }
  (void)window_minimize(app, "main");
}

}  // namespace nuvra
