/*
 * Creates auxiliary windows on demand and works out where they go relative to the main window.
 * Creating and placing are separate steps: `open_aux_window` sets no position. The functions for
 * windows with a fixed default side turn their stored layout into a `Remembered` and share
 * `place`, while `place_beside_main` chooses a side by the room there is. Both measure from
 * `main_anchor_position` and pass `apply_window_position` a fallback point along with the target.
 */
#include "windows/aux_windows.h"

#include "platform/log.h"
#include "windows/geometry.h"
#include "windows/placement.h"
#include "windows/window_ops.h"
#include "windows/window_table.h"
#include "windows/window_hooks.h"

namespace nuvra {

namespace {

enum class Aim { Below, Right };  // below main with left edges aligned, or right of it, tops aligned

struct Remembered {
  std::int32_t dx = 0, dy = 0;
  std::optional<Size> size;  // only the resizable windows get theirs back
};

// A template because the playlist and library layouts are separate types with the same four
// fields.
template <class L>
std::optional<Remembered> sized(const std::optional<L>& l) {
  if (!l) return std::nullopt;
  return Remembered{l->dx, l->dy, Size{l->width, l->height}};
}

std::optional<Remembered> unsized(const std::optional<Offset>& o) {
  if (!o) return std::nullopt;
  return Remembered{o->dx, o->dy, std::nullopt};
}

void place(App& app, const std::string& label, const std::optional<Remembered>& remembered, Aim aim,
           std::string_view name) {
  if (!window_exists(app, "main")) return;
  auto main = main_anchor_position(app);
  if (!main) return;
  const Size main_size = window_outer_size(app, "main").value_or(Size{});
  // With main at (100, 50) and an outer size of 300 by 200, `Below` gives (100, 250) and `Right`
  // gives (400, 50).
  const Point fallback = aim == Aim::Below ? Point{main->x, shifted(main->y, main_size.height)}
                                           : Point{shifted(main->x, main_size.width), main->y};
  Point target = fallback;
  // Only two zeros count as nothing remembered: (0, 200) is a real offset. With two zeros the
  // stored size is skipped as well.
  if (remembered && (remembered->dx != 0 || remembered->dy != 0)) {
    // A failed resize is ignored and the window is still moved.
    if (remembered->size) (void)window_set_inner_size(app, label, *remembered->size);
    target = Point{shifted(main->x, remembered->dx), shifted(main->y, remembered->dy)};
  }
  apply_window_position(app, label, target, fallback, name);
}

}  // namespace

StoredLayouts load_layouts(App& app) {
  return app.port<WindowStorage>().load_layouts();
}

void save_state_now(App& app) {
  app.port<WindowStorage>().save_state();
}

std::optional<std::string> open_aux_window(App& app, const std::string& label) {
  if (window_exists(app, label)) return label;
  const AuxWindowSpec* spec = find_aux_window(label);
  if (!spec) {
    log::warn(kWindowsLog, "nieznane okno pomocnicze: " + label);
    return std::nullopt;
  }
  const auto config = aux_window_config(*spec);
  bool created = false;
  // The lambda writes to a local that is read right after the call, so the hand-over to the main
  // thread must have finished by the time it returns.
  auto create = [&] { created = app.fw().create_window(config); };
  if (app.fw().on_main_thread())
    create();
  else
    app.fw().run_on_main_sync(create);
  if (!created) {
    // Another call may have created the same window in the meantime.
    if (window_exists(app, label)) return label;
    log::warn(kWindowsLog, "nie mogę utworzyć okna " + label + ": framework odmówił");
    return std::nullopt;
  }
  // Reached only by the call that created the window; one that already existed returns earlier and
  // does not get the effects again.
  app.port<SkinEffects>().apply(label);
  return label;
}

std::optional<Point> main_anchor_position(App& app) {
  // When neither source knows a position, the placing functions return and leave their window
  // where it is.
  if (auto restored = app.state<Dock>().restored_main()) return restored;
  return window_position(app, "main");
}

void place_playlist(App& app, const std::string& label) {
  place(app, label, sized(load_layouts(app).playlist), Aim::Below, "listy");
}

void place_library(App& app, const std::string& label) {
  place(app, label, sized(load_layouts(app).shelf), Aim::Right, "zbioru list");
}

void place_lyrics(App& app, const std::string& label, const std::optional<PlaylistLayout>& layout) {
  place(app, label, sized(layout), Aim::Right, "tekstu");
}

void place_tube(App& app, const std::string& label, const std::optional<LibraryLayout>& layout) {
  place(app, label, sized(layout), Aim::Below, "ekranu");
}

void place_equalizer(App& app, const std::string& label, const std::optional<Offset>& offset) {
  place(app, label, unsized(offset), Aim::Below, "korektora");
}

void place_turntable(App& app, const std::string& label, const std::optional<Offset>& offset) {
  place(app, label, unsized(offset), Aim::Right, "gramofonu");
}

void place_cassette(App& app, const std::string& label) {
  // With nothing remembered, target and fallback are the same point.
  place(app, label, std::nullopt, Aim::Below, "kasety");
}

void place_beside_main(App& app, const std::string& label, std::string_view name) {
  if (!window_exists(app, "main")) return;
  auto main = main_anchor_position(app);
  if (!main) return;
  const Size main_size = window_outer_size(app, "main").value_or(Size{});
  const Size own = window_outer_size(app, label).value_or(Size{});
  const Point right{shifted(main->x, main_size.width), main->y};
  // The cast comes before the minus sign so that a width held in an unsigned type cannot wrap to a
  // huge positive shift. With main at x 1000 and an own width of 300 the result is 700.
  const Point left{shifted(main->x, -static_cast<std::int64_t>(own.width)), main->y};
  // Right of the main window when it fits there, else left of it.
  const bool fits_right = on_monitor(app, Point{shifted(right.x, own.width - 1), right.y});
  apply_window_position(app, label, fits_right ? right : left, right, name);
}

}  // namespace nuvra
