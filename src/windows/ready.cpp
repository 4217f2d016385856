#include "windows/ready.h"

#include "windows/dock.h"
#include "windows/window_table.h"

namespace nuvra {

void mark_window_ready(App& app, const std::string& label) {
  if (label != "main" && !find_aux_window(label)) return;
  app.state<Dock>().mark_ready(label);
}

bool wait_window_ready(App& app, const std::string& label) {
  Dock& dock = app.state<Dock>();
  return dock.wait_ready(label, dock.ready_wait);
}

}  // namespace nuvra
