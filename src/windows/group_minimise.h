#pragma once
// The window group minimises and comes back as one: the auxiliary windows have no taskbar button
// of their own, so they follow the main window.
#include <string>

#include "app/core/app.h"

namespace nuvra {

// Minimised main: minimise every other visible one-page window and remember it. Main back: bring
// back exactly the windows remembered. (Event-loop thread.)
void restore_with_main(App& app);

// Another window became minimised: the main window goes too, and the window is remembered so that
// it comes back with the group (it has no taskbar button to come back by).
void minimise_with_window(App& app, const std::string& label);

}  // namespace nuvra
