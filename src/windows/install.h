#pragma once
#include "app/core/install.h"
#include "state/state_part.h"

namespace nuvra {

// The window group: Dock, the window commands, the window events and its part of the state file.
Result<void> install_windows(Install& in);

// The geometry of every window relative to the main window; after a restore the main window's place
// and the windows that were open; looks its objects up when it runs.
StatePart windows_state_part(App& app);

}  // namespace nuvra
