#include "windows/ready.h"

#include "playlist/held_play.h"
#include "windows/dock.h"
#include "windows/window_table.h"

namespace nuvra {

void mark_window_ready(App& app, const std::string& label) {
  if (label != "main" && !find_aux_window(label)) return;
  app.state<Dock>().mark_ready(label);
  // The main window follows the queue's events from now on: a play asked for while it loaded.
  if (label == "main") main_window_listening(app);
}

bool wait_window_ready(App& app, const std::string& label) {
  Dock& dock = app.state<Dock>();
  return dock.wait_ready(label, dock.ready_wait);
}

}  // namespace nuvra
