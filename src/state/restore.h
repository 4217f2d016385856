#pragma once
// The start-up restore: every feature's part puts its values of the loaded state file where they
// belong; with the main window there, the parts place it, tell the windows and re-open the ones
// that were open. Runs once, on the main thread, after the main window exists; it never fails and
// never asks for a save.
#include "state/persisted.h"

namespace nuvra {

class App;

void restore_state(App& app, Persisted p);

// The setup step's part: load the state file and restore it.
void restore_from_state_file(App& app);

}  // namespace nuvra
