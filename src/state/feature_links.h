#pragma once
// Connects the state file to the features it gathers. Each link looks its feature's shared object
// up when it runs, so the order in which start-up registers them does not matter, and a feature
// that is not registered (in tests, or not built yet) is simply left out of the save and restore.
#include "state/state_links.h"
#include "windows/stored_layouts.h"

namespace nuvra {

class App;
struct Persisted;

void link_features(App& app, StateLinks& links);

// The window part of a state record.
StoredLayouts stored_layouts(const Persisted& p);

}  // namespace nuvra
