/*
 * Installs the state store, then registers its commands and hands the windows callbacks that load
 * and save through it; these hold the App by reference.
 */
#include "state/install.h"

#include "state/commands.h"
#include "state/state_store.h"
#include "windows/window_hooks.h"

namespace nuvra {

Result<void> install_state(Install& in) {
  App& app = in.app;
  install_state_store(app);
  register_state_commands(in.commands);
  app.provide(WindowStorage{
      .load_layouts = [&app] { return stored_layouts(load_state(app)); },
      .save_state = [&app] { save_state(app); },
      .save_before_exit = [&app] { save_before_exit(app); },
  });
  return {};
}

}  // namespace nuvra
