#pragma once
// The start-up restore: puts every value of the loaded state file where it belongs, marks the
// settings as restored and tells the windows. Runs once, on the main thread, after the main window
// exists; it never fails and never asks for a save.
#include "state/persisted.h"

namespace nuvra {

class App;
class Settings;

void restore_state(App& app, Persisted p);

// The settings part of the restore, with the ranges the settings commands keep.
void restore_settings(Settings& s, const Persisted& p);

// The setup step's part: load the state file, restore it, then hand the two audio switches to
// the engine (no save request).
void restore_from_state_file(App& app);

// The page-load hook: every load of the main window's page sends the snapshot again.
void on_page_load(App& app, const std::string& label);

}  // namespace nuvra
