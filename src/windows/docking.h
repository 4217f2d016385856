#pragma once
// Docking: while the user drags the main window by its title bar, every visible window that
// touches it (directly or through another such window) follows and keeps its offset.
#include <cstdint>
#include <string>

#include "app/core/app.h"

namespace nuvra {

// The labels that can dock, in the order in which they are tried.
inline constexpr const char* kDockCandidates[] = {"playlist", "equalizer", "lyrics",
                                                  "youtube-web", "library", "tube",
                                                  "turntable", "cassette", "options"};

// A window moved to (x, y) (event-loop thread). Moves of `main` during its drag carry the docked
// windows along; moves of the windows whose place is remembered ask for a save.
void follow_main_moved(App& app, const std::string& label, std::int32_t x, std::int32_t y);

void window_drag_started(App& app, const std::string& label);
// Ends a drag: brings the dragged window (with the windows docked to `main`) back on screen and
// asks for a save.
void window_drag_finished(App& app, const std::string& label);

}  // namespace nuvra
