#pragma once
#include "app/core/install.h"
#include "state/state_part.h"

namespace nuvra {

// The library of lists, its commands and its part of the state file.
Result<void> install_library(Install& in);

// The tree, the favourites and the active list (which takes the queue first); after a restore the
// caption fix and the library event; looks its objects up when it runs.
StatePart library_state_part(App& app);

}  // namespace nuvra
