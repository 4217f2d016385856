/*
 * Realizes a throwaway window that is never shown and makes its GL context current just long
 * enough to copy the renderer string.
 */
#include "platform/gtk/gl_adapter.h"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

namespace nuvra::platform::gtk {

std::string display_gl_adapter() {
  static bool asked = false;
  static std::string name;
  if (asked) return name;
  // Set before the attempt, so a failure is remembered too: later calls get the empty name without
  // retrying.
  asked = true;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_realize(window);
  GError* error = nullptr;
  GdkGLContext* context = gdk_window_create_gl_context(gtk_widget_get_window(window), &error);
  if (context && gdk_gl_context_realize(context, &error)) {
    gdk_gl_context_make_current(context);
    if (const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) name = text;
    gdk_gl_context_clear_current();
  }
  if (error) g_error_free(error);
  if (context) g_object_unref(context);
  gtk_widget_destroy(window);
  return name;
}

}  // namespace nuvra::platform::gtk
