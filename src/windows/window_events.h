#pragma once
// The window-event handling of the window group (event-loop thread): docking moves, group
// minimising, and the end of the program when the main window is closed.
#include "app/core/app.h"
#include "platform/framework.h"

namespace nuvra {

void on_window_event(App& app, const platform::WindowEvent& event);

}  // namespace nuvra
