/*
 * Computes and applies window positions from the framework's current geometry and the list of
 * monitors. Reads go through the framework's window info, the arithmetic is left to the geometry
 * helpers, and each move goes through window_move, so it runs on the main thread. Hidden windows
 * take no part as anchors or neighbours, because visible_box gives nothing for them. Offsets are
 * applied with the main window's position as origin, so that position has to be settled before a
 * dependent window is placed.
 */
#include "windows/placement.h"

#include <optional>

#include "platform/log.h"
#include "windows/geometry.h"
#include "windows/window_ops.h"
#include "windows/window_hooks.h"

namespace nuvra {

namespace {

// Empty for a missing or hidden window. Negative sizes are raised to 0 before the cast, as -1
// would otherwise become a width of 4294967295.
std::optional<Box> visible_box(App& app, const std::string& label) {
  auto w = app.fw().window(label);
  if (!w || !w->visible) return std::nullopt;
  return Box{w->x, w->y, static_cast<std::uint32_t>(std::max(w->outer_width, 0)),
             static_cast<std::uint32_t>(std::max(w->outer_height, 0))};
}

}  // namespace

void bring_on_screen(App& app, const std::vector<std::string>& labels) {
  // Points into the caller's list, which outlives the call, so labels are not copied.
  struct Kept {
    const std::string* label;
    Point at;
  };
  std::vector<Kept> kept;
  std::optional<Box> anchor;
  for (const auto& label : labels) {
    auto box = visible_box(app, label);
    if (!box) continue;
    // The order of the list matters: the first visible label decides the shift for all the others,
    // so callers put the main window first when moving a group.
    if (!anchor) anchor = box;
    kept.push_back({&label, Point{box->x, box->y}});
  }
  if (!anchor) return;
  auto shift = on_screen_shift(*anchor, app.fw().monitors());
  if (!shift) return;
  // Moves start from the positions read before the first move, which keeps the gaps intact. With a
  // shift of (50, 0), windows at x = -50 and x = 350 end at 0 and 400. A failed move is logged and
  // the rest still go.
  for (const auto& k : kept) {
    auto r = window_move(app, *k.label, shifted(k.at.x, shift->x), shifted(k.at.y, shift->y));
    if (!r) log::warn(kWindowsLog, "nie mogę zawrócić okna na ekran: " + r.error());
  }
}

bool on_monitor(App& app, Point p) { return point_on_monitor(app.fw().monitors(), p); }

void apply_window_position(App& app, const std::string& label, Point target, Point fallback,
                           std::string_view name) {
  // Only the target point itself is tested, not the window's whole area, and the fallback is used
  // without a test.
  Point to = target;
  if (!on_monitor(app, target)) {
    log::info(kWindowsLog, "pomijam zapamiętane położenie okna " + std::string(name) +
                               ": poza monitorami");
    to = fallback;
  }
  auto r = window_move(app, label, to.x, to.y);
  if (!r)
    log::warn(kWindowsLog, "nie mogę ustawić położenia okna " + std::string(name) + ": " + r.error());
}

void snap_window(App& app, const std::string& label) {
  auto self = app.fw().window(label);
  if (!self) return;
  const Box me{self->x, self->y, static_cast<std::uint32_t>(std::max(self->outer_width, 0)),
               static_cast<std::uint32_t>(std::max(self->outer_height, 0))};
  std::vector<Box> neighbours;
  for (const auto& other : app.fw().labels()) {
    // The window must not be its own neighbour, or it would be matched against its own edges.
    if (other == label) continue;
    if (auto box = visible_box(app, other)) neighbours.push_back(*box);
  }
  if (auto to = snap_position(me, neighbours)) (void)window_move(app, label, to->x, to->y);
}

void place_youtube_web(App& app, const std::string& label) {
  auto main = window_position(app, "main");
  if (!main) return;
  const auto main_size = window_outer_size(app, "main");
  // If the size cannot be read the width counts as 0, and the fallback becomes the main window's
  // own corner.
  const std::int64_t width = main_size ? main_size->width : 0;
  const Point beside{shifted(main->x, width), main->y};

  std::optional<LibraryLayout> remembered;
  remembered = app.port<WindowStorage>().load_layouts().youtube_web;

  Point aim = beside;
  // An offset of (0, 0) counts as nothing remembered here, and the stored size is then left unused
  // too.
  if (remembered && (remembered->dx != 0 || remembered->dy != 0)) {
    (void)window_set_inner_size(app, label, Size{remembered->width, remembered->height});
    aim = Point{shifted(main->x, remembered->dx), shifted(main->y, remembered->dy)};
  }
  apply_window_position(app, label, aim, beside, "YouTube");
}

}  // namespace nuvra
