#pragma once
// What the window code needs from features that build on it (the state file, skins).
// Those features set the hooks at start-up, before the event loop runs; an unset hook does nothing
// (or gives the empty answer noted), so the windows work before the features behind them exist.
#include <functional>
#include <string>

#include "windows/stored_layouts.h"

namespace nuvra {

struct WindowHooks {
  // The layouts of the state file as it is now on disk (read afresh on every call). Unset: none.
  std::function<StoredLayouts()> load_layouts;
  // Writes the state file at once, on the calling thread.
  std::function<void()> save_state;
  // The single final save of the program: does the save only when no other exit path has done it.
  // The close request of `main` calls it and then ends the event loop with code 0.
  std::function<void()> save_before_exit;
  // Applies the active skin's window effects to a newly created auxiliary window. Called on the
  // creating command's thread, which need not be the main thread.
  std::function<void(const std::string& label)> apply_skin_effects;
};

}  // namespace nuvra
