#pragma once
// Window operations as the window code uses them: each one runs on the main thread (directly when
// the caller is already there, otherwise the caller waits for it) and fails when the window is
// gone by then. Queries read the framework's mirror and never wait for the main thread.
//
// Never call an operation while holding a lock that main-thread work may take.
#include <cstdint>
#include <optional>
#include <string>

#include "app/core/app.h"
#include "common/result.h"
#include "windows/dock.h"

namespace nuvra {

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Size&) const = default;
};

bool window_exists(App& app, const std::string& label);
// A failed query counts as not visible / not minimised.
bool window_visible(App& app, const std::string& label);
std::optional<bool> window_minimized(App& app, const std::string& label);
std::optional<Point> window_position(App& app, const std::string& label);  // outer position
std::optional<Size> window_outer_size(App& app, const std::string& label);
std::optional<Size> window_inner_size(App& app, const std::string& label);

Result<void> window_show(App& app, const std::string& label);
Result<void> window_hide(App& app, const std::string& label);
Result<void> window_focus(App& app, const std::string& label);
Result<void> window_minimize(App& app, const std::string& label);
Result<void> window_unminimize(App& app, const std::string& label);
Result<void> window_move(App& app, const std::string& label, std::int32_t x, std::int32_t y);
// The inner size in physical pixels, whatever the window's scale.
Result<void> window_set_inner_size(App& app, const std::string& label, Size size);
// The minimum inner size in logical pixels.
Result<void> window_set_min_size(App& app, const std::string& label, double width, double height);

}  // namespace nuvra
