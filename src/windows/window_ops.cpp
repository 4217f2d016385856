/*
 * Wraps the framework's window calls, addressed by label. Queries take one snapshot of the
 * window's info and turn a missing window into false or an empty result. Operations pass a small
 * lambda to on_main, which finds the window again on the main thread, runs the lambda and reports
 * a missing window as an error. No state is kept between calls, so two queries in a row may see
 * different moments and each result needs its own check.
 */
#include "windows/window_ops.h"

#include <functional>


namespace nuvra {

namespace {

// The lookup happens inside the body, on the same thread as the operation, so a window closed
// while the caller waited is noticed. `found` and `op` are captured by reference, which holds only
// because the run is synchronous.
Result<void> on_main(App& app, const std::string& label,
                     const std::function<void(platform::Framework&, const platform::WindowInfo&)>& op) {
  auto& fw = app.fw();
  bool found = false;
  auto body = [&] {
    auto info = fw.window(label);
    if (!info) return;
    found = true;
    op(fw, *info);
  };
  // A caller already on the main thread runs the body directly; waiting there for the main thread
  // would block it on itself.
  if (fw.on_main_thread())
    body();
  else
    fw.run_on_main_sync(body);
  // Success means the window was found and the call was made; the operation's own outcome is not
  // reported.
  if (!found) return fail("nie ma okna " + label);
  return {};
}

// A plain cast would turn -1 into 4294967295, which would ruin the centring and docking sums.
std::uint32_t non_negative(int v) { return v < 0 ? 0u : static_cast<std::uint32_t>(v); }

}  // namespace

bool window_exists(App& app, const std::string& label) { return app.fw().window(label).has_value(); }

bool window_visible(App& app, const std::string& label) {
  auto w = app.fw().window(label);
  return w && w->visible;
}

// Unlike window_visible, keeps a missing window apart from one that is merely not minimised, so
// the caller must handle the empty case.
std::optional<bool> window_minimized(App& app, const std::string& label) {
  auto w = app.fw().window(label);
  if (!w) return std::nullopt;
  return w->minimized;
}

std::optional<Point> window_position(App& app, const std::string& label) {
  auto w = app.fw().window(label);
  if (!w) return std::nullopt;
  return Point{w->x, w->y};
}

std::optional<Size> window_outer_size(App& app, const std::string& label) {
  auto w = app.fw().window(label);
  if (!w) return std::nullopt;
  return Size{non_negative(w->outer_width), non_negative(w->outer_height)};
}

std::optional<Size> window_inner_size(App& app, const std::string& label) {
  auto w = app.fw().window(label);
  if (!w) return std::nullopt;
  return Size{non_negative(w->width), non_negative(w->height)};
}

Result<void> window_show(App& app, const std::string& label) {
  return on_main(app, label, [&](auto& fw, auto&) { fw.show(label); });
}
Result<void> window_hide(App& app, const std::string& label) {
  return on_main(app, label, [&](auto& fw, auto&) { fw.hide(label); });
}
Result<void> window_focus(App& app, const std::string& label) {
  return on_main(app, label, [&](auto& fw, auto&) { fw.focus(label); });
}
Result<void> window_minimize(App& app, const std::string& label) {
  return on_main(app, label, [&](auto& fw, auto&) { fw.minimize(label); });
}
Result<void> window_unminimize(App& app, const std::string& label) {
  return on_main(app, label, [&](auto& fw, auto&) { fw.unminimize(label); });
}
Result<void> window_move(App& app, const std::string& label, std::int32_t x, std::int32_t y) {
  return on_main(app, label, [&](auto& fw, auto&) { fw.set_position(label, x, y); });
}

// Needs the window's info for its scale, which is read on the main thread together with the
// resize.
Result<void> window_set_inner_size(App& app, const std::string& label, Size size) {
  return on_main(app, label, [&](auto& fw, const platform::WindowInfo& info) {
    // The framework sizes in logical pixels; the remembered size is physical.
    const double scale = info.scale > 0 ? info.scale : 1.0;
    // A remembered 900 by 600 at scale 1.5 is passed as 600 by 400. A scale of zero or below
    // counts as 1, which avoids dividing by zero.
    fw.set_size(label, size.width / scale, size.height / scale);
  });
}

// Passed on without scaling, unlike the inner size: a minimum of 200 at scale 2 covers 400
// physical pixels.
Result<void> window_set_min_size(App& app, const std::string& label, double width, double height) {
  return on_main(app, label, [&](auto& fw, auto&) { fw.set_min_size(label, width, height); });
}

}  // namespace nuvra
