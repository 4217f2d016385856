#pragma once
// Keeping windows on the desktop's monitors, the guarded move to a remembered point, the backend
// snapping of the YouTube web window and its first placement. Physical pixels throughout. These run
// on their caller's thread and hold no lock.
#include <string>
#include <string_view>
#include <vector>

#include "app/core/app.h"
#include "windows/dock.h"

namespace nuvra {

inline constexpr std::string_view kWindowsLog = "nuvra_lib::state";

// Shifts the listed windows by one common amount so that the first visible one (the anchor) lies
// inside the work area of the monitor it overlaps most. The others keep their places relative to it.
void bring_on_screen(App& app, const std::vector<std::string>& labels);

// Whether the point lies on some monitor.
bool on_monitor(App& app, Point p);

// Moves the window to `target`, or to `fallback` when `target` lies on no monitor. `name` is the
// window's name in the log lines.
void apply_window_position(App& app, const std::string& label, Point target, Point fallback,
                           std::string_view name);

// Snaps the window against every other visible window (the YouTube web window after it moved).
void snap_window(App& app, const std::string& label);

// The first placement of a new YouTube web window: its remembered offset and size, else right of
// the main window with tops aligned.
void place_youtube_web(App& app, const std::string& label);

}  // namespace nuvra
