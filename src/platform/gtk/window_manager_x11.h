#pragma once
// What a title-bar drag needs from the X server beyond GTK's own calls. The window manager runs a
// move that a window asks for (_NET_WM_MOVERESIZE) with its own pointer grab and tells the window
// little while it runs, so the drag watches the server directly.
#include <gtk/gtk.h>

#include <optional>

namespace nuvra::platform::x11 {

// Whether the primary pointer button is held now (the server's state, not the event queue's).
bool primary_button_held();

// Whether another client holds the pointer grabbed: the window manager while its move runs.
bool pointer_grabbed_elsewhere(GtkWidget* window);

// Ends a move of the window that the window manager may still run, putting the window back where
// the move began. A window manager that has already ended the move ignores it.
void cancel_move(GtkWidget* window);

// Tells the view that the primary button went up: the window manager took the pointer while the
// button was down, so the page never saw the release and would take the next press for a drag of
// a button that is already down.
void release_primary_button(GtkWidget* view);

}  // namespace nuvra::platform::x11
