#pragma once
// What a feature's installer works with. Every feature folder has an install.{h,cpp} with one
// `Result<void> install_<feature>(Install&)`; start-up runs them once, in the order of the list in
// app/installers.cpp, on the main thread before any window exists. An installer
//   - registers the feature's shared objects (in.app.manage),
//   - adds the feature's command rows (in.commands, through register_<feature>_commands),
//   - adds its part of the state file (add_state_part, state/state_store.h),
//   - provides the ports that lower features declare (in.app.provide).
// install.cpp is built with the program, above every feature library, so it may include the
// headers of any feature it wires; the feature's own code never includes another's install.h.
#include "app/core/app.h"
#include "app/core/command.h"
#include "common/result.h"

namespace nuvra {

struct Install {
  App& app;
  CommandTable& commands;
};

using Installer = Result<void> (*)(Install&);

}  // namespace nuvra
