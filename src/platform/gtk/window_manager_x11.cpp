/*
 * Watches and corrects a title-bar drag by talking to the X server over GTK's own display
 * connection. Two queries tell whether the button is down and whether another client holds the
 * pointer; two actions end a move and give a view the button release it missed. No state is kept
 * between calls, and on a display that is not X11 the queries answer false and the cancel does
 * nothing.
 */
#include "platform/gtk/window_manager_x11.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace nuvra::platform::x11 {
namespace {

// Null when GDK runs on another backend such as Wayland, whose display must not reach the X11
// macros; callers test for it before any Xlib call.
Display* x_display() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  return GDK_DISPLAY_XDISPLAY(display);
}

// The code of _NET_WM_MOVERESIZE that cancels a move.
constexpr long kMoveResizeCancel = 11;

}  // namespace

bool primary_button_held() {
  Display* dpy = x_display();
  if (!dpy) return false;
  Window root_return = 0, child = 0;
  int root_x = 0, root_y = 0, x = 0, y = 0;
  unsigned int mask = 0;
  XQueryPointer(dpy, DefaultRootWindow(dpy), &root_return, &child, &root_x, &root_y, &x, &y, &mask);
  return (mask & Button1Mask) != 0;
}

bool pointer_grabbed_elsewhere(GtkWidget* window) {
  Display* dpy = x_display();
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  if (!dpy || !gdk_window || !GDK_IS_X11_WINDOW(gdk_window)) return false;
  // A grab of our own succeeds only when nobody else holds one; it is given back at once.
  int status = XGrabPointer(dpy, GDK_WINDOW_XID(gdk_window), False, 0, GrabModeAsync, GrabModeAsync,
                            None, None, CurrentTime);
  if (status == GrabSuccess) {
    XUngrabPointer(dpy, CurrentTime);
    XFlush(dpy);
    return false;
  }
  // Other refusals, such as GrabNotViewable for a window that is not shown, do not prove a foreign
  // grab and count as false.
  return status == AlreadyGrabbed || status == GrabFrozen;
}

void cancel_move(GtkWidget* window) {
  Display* dpy = x_display();
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  if (!dpy || !gdk_window || !GDK_IS_X11_WINDOW(gdk_window)) return;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = GDK_WINDOW_XID(gdk_window);
  ev.xclient.message_type = XInternAtom(dpy, "_NET_WM_MOVERESIZE", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[2] = kMoveResizeCancel;
  ev.xclient.data.l[3] = 1;  // the primary button
  ev.xclient.data.l[4] = 1;  // from a normal application
  // The message goes to the root window with these two masks because the window manager listens
  // there, not on the window itself.
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  XFlush(dpy);
}

void release_primary_button(GtkWidget* view) {
  GdkWindow* gdk_window = gtk_widget_get_window(view);
  if (!gdk_window) return;
  GdkDisplay* display = gdk_window_get_display(gdk_window);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0, y = 0;
  GdkModifierType mask{};
  gdk_window_get_device_position(gdk_window, pointer, &x, &y, &mask);
  int root_x = 0, root_y = 0;
  gdk_window_get_root_coords(gdk_window, x, y, &root_x, &root_y);
  GdkEvent* ev = gdk_event_new(GDK_BUTTON_RELEASE);
  // gdk_event_free drops a reference to the event's window, so the event must own one.
  ev->button.window = GDK_WINDOW(g_object_ref(gdk_window));
  ev->button.send_event = TRUE;
  ev->button.time = GDK_CURRENT_TIME;
  ev->button.x = x;
  ev->button.y = y;
  ev->button.x_root = root_x;
  ev->button.y_root = root_y;
  // The state of a release event is the one just before the release, so button 1 is set even when
  // the server already reports it up.
  ev->button.state = static_cast<GdkModifierType>((mask & ~GDK_BUTTON1_MASK) | GDK_BUTTON1_MASK);
  ev->button.button = 1;
  gdk_event_set_device(ev, pointer);
  gtk_widget_event(view, ev);
  gdk_event_free(ev);
}

}  // namespace nuvra::platform::x11
