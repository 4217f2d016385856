#include "windows/window_events.h"

#include "windows/dock.h"
#include "windows/docking.h"
#include "windows/group_minimise.h"
#include "windows/window_ops.h"
#include "windows/window_hooks.h"

namespace nuvra {

void on_window_event(App& app, const platform::WindowEvent& e) {
  using K = platform::WindowEventKind;
  if (e.label == "youtube-web") app.port<YoutubeWebEvents>().handle(app, e);
  const bool is_main = e.label == "main";
  switch (e.kind) {
    case K::Moved:
      follow_main_moved(app, e.label, e.x, e.y);
      break;
    // A window manager reports minimising as a state change; some report it through a resize.
    case K::Minimized:
    case K::Unminimized:
    case K::Resized:
      if (is_main)
        restore_with_main(app);
      else
        minimise_with_window(app, e.label);
      break;
    case K::Focused:
      if (is_main && e.focused) restore_with_main(app);
      break;
    case K::CloseRequested:
      if (!is_main) break;  // the pages turn their own close requests into a hide
      app.port<WindowStorage>().save_before_exit();
      app.fw().exit(0);
      break;
    default:
      break;
  }
}

}  // namespace nuvra
