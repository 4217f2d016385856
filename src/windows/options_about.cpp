// The options and about windows: shown relative to the main window's current place, never saved.
#include <array>
#include <string_view>

#include "platform/log.h"
#include "windows/aux_commands.h"
#include "windows/aux_windows.h"
#include "windows/geometry.h"
#include "windows/placement.h"
#include "windows/window_ops.h"

namespace nuvra {

namespace {
// Names are compared exactly against this list, so a spelling outside it never reaches the Dock or
// the page.
constexpr std::array<std::string_view, 6> kOptionsTabs = {"skin", "panel", "addons",
                                                          "sliders", "visuals", "program"};

// Halves a signed difference, truncating toward zero.
std::int64_t half(std::int64_t v) { return v / 2; }
}  // namespace

void options_show(App& app, const std::optional<std::string>& tab) {
  if (tab) {
    // An unknown tab is dropped without a log line and the window still opens. A known one is
    // stored before the window is opened, so a page created by that opening can fetch it through
    // take_options_tab, while a page already listening gets the event.
    for (auto known : kOptionsTabs) {
      if (*tab != known) continue;
      app.state<Dock>().set_options_tab(*tab);
      app.emit("options:tab", Json(*tab));
      break;
    }
  }
  auto label = open_aux_window(app, "options");
  if (!label) return;
  if (auto r = window_show(app, *label); !r) {
    log::warn(kWindowsLog, "nie mogę pokazać opcji: " + r.error());
    return;
  }
  auto main = window_position(app, "main");
  auto main_size = window_outer_size(app, "main");
  auto own = window_outer_size(app, *label);
  if (main && main_size && own) {
    // Centred under the main window, 8 pixels below its bottom edge. Both widths are widened to 64
    // bits first, because an unsigned subtraction would wrap when the options window is the wider
    // one: 300 and 601 give -301, halved to -150.
    const std::int64_t x = half(std::int64_t{main_size->width} - own->width);
    const std::int64_t y = std::int64_t{main_size->height} + 8;
    (void)window_move(app, *label, shifted(main->x, x), shifted(main->y, y));
  }
  // Comes after the move, since a main window near the bottom of a monitor would leave the options
  // below the edge.
  bring_on_screen(app, {*label});
  (void)window_focus(app, *label);
}

std::optional<std::string> take_options_tab(App& app) { return app.state<Dock>().take_options_tab(); }

void show_about(App& app) {
  auto label = open_aux_window(app, "about");
  if (!label) return;
  if (auto r = window_show(app, *label); !r) {
    log::warn(kWindowsLog, "nie mogę pokazać okna o programie: " + r.error());
    return;
  }
  auto own = window_outer_size(app, *label);
  // Without the main window or a readable size there is nothing to measure from, so the window
  // stays where the show put it.
  if (window_exists(app, "main") && own) {
    auto main = window_position(app, "main");
    auto main_size = window_outer_size(app, "main");
    if (main && main_size) {
      // A remembered offset counts even when it is (0, 0): the window then sits on main's corner.
      std::int64_t dx = half(std::int64_t{main_size->width} - own->width);
      // Centring over the main window is only the default; a remembered offset replaces both
      // values together.
      std::int64_t dy = half(std::int64_t{main_size->height} - own->height);
      if (auto remembered = load_layouts(app).about) {
        dx = remembered->dx;
        dy = remembered->dy;
      }
      (void)window_move(app, *label, shifted(main->x, dx), shifted(main->y, dy));
    }
  }
  bring_on_screen(app, {*label});
  (void)window_focus(app, *label);
}

}  // namespace nuvra
