#pragma once
// The ports through which the window code reaches features that build on it. Each is provided at
// start-up by the feature that answers; until then its members do nothing (or give the empty
// answer noted), so the windows work before the features behind them exist.
#include <functional>
#include <string>

#include "app/core/app.h"
#include "platform/framework.h"
#include "windows/records/stored_layouts.h"

namespace nuvra {

// Provided by the state file.
struct WindowStorage {
  // The layouts of the state file as it is now on disk (read afresh on every call). None: empty.
  std::function<StoredLayouts()> load_layouts = [] { return StoredLayouts{}; };
  // Writes the state file at once, on the calling thread.
  std::function<void()> save_state = [] {};
  // The single final save of the program: does the save only when no other exit path has done it.
  // The close request of `main` calls it and then ends the event loop with code 0.
  std::function<void()> save_before_exit = [] {};
};

// Provided by the skins.
struct SkinEffects {
  // Applies the active skin's window effects to a newly created auxiliary window. Called on the
  // creating command's thread, which need not be the main thread.
  std::function<void(const std::string& label)> apply = [](const std::string&) {};
};

// Provided by the YouTube web window, which handles the events of its own window "youtube-web"
// (its close request becomes a hide, its moves a snap): they reach it before the window code's
// own handling.
struct YoutubeWebEvents {
  std::function<void(App&, const platform::WindowEvent&)> handle = [](App&, const platform::WindowEvent&) {};
};

}  // namespace nuvra
