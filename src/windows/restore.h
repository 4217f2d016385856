#pragma once
// The window part of the start-up restore: the main window's remembered place, then the windows
// that were open at the last save, each at its remembered offset from the main window.
#include <optional>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "windows/records/stored_layouts.h"

namespace nuvra {

// Moves `main` to its remembered place when that lies on a monitor and holds the resulting main
// position for the placements that follow (until restore_windows ends). False when there is no
// main window: the restore then stops. Main thread.
bool restore_main_position(App& app, const std::optional<MainLayout>& main);

// Re-opens playlist, library, tube, equalizer, turntable and lyrics (in this order) when they were
// open, places them, lets later placements use main's real place again, brings the group on
// screen and focuses main. Main thread, after restore_main_position.
void restore_windows(App& app, const StoredLayouts& layouts);

// The one-page windows other than `main`, in the framework's order.
std::vector<std::string> open_aux_labels(App& app);

}  // namespace nuvra
