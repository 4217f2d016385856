/* The floor of the rendering engine on this machine: a bare GTK window with one WebKitGTK view
 * showing a one-line page, and optionally three more views sharing its web process, as the player's
 * windows do. Prints "loaded <CLOCK_MONOTONIC seconds>" when the first page has finished loading.
 * The engine is set up as the player sets it up (renderer, cache model), so the difference is the
 * player's own. Usage: webkit_floor [views] */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <webkit2/webkit2.h>

static const char PAGE[] =
    "<!doctype html><html><body style='background:#000;color:#3c3'><div id=app>Nuvra 00:00</div></body></html>";

static void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)view;
  (void)data;
  if (event != WEBKIT_LOAD_FINISHED) return;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  printf("loaded %.6f\n", (double)now.tv_sec + (double)now.tv_nsec / 1e9);
  fflush(stdout);
}

int main(int argc, char** argv) {
  setenv("GDK_BACKEND", "x11", 0);
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  gtk_init(&argc, &argv);
  webkit_web_context_set_cache_model(webkit_web_context_get_default(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  int views = argc > 1 ? atoi(argv[1]) : 1;
  WebKitWebView* first = NULL;
  for (int i = 0; i < views; i++) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 440, 195);
    GtkWidget* view = first ? webkit_web_view_new_with_related_view(first) : webkit_web_view_new();
    if (!first) {
      first = WEBKIT_WEB_VIEW(view);
      g_signal_connect(view, "load-changed", G_CALLBACK(on_load), NULL);
    }
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), PAGE, "about:blank");
    gtk_widget_show_all(window);
  }
  g_signal_connect(gtk_widget_get_toplevel(GTK_WIDGET(first)), "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_main();
  return 0;
}
