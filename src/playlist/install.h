#pragma once
#include "app/core/install.h"
#include "state/state_part.h"

namespace nuvra {

// The queue, its commands, its part of the state file, the file prober and the queue's side of the
// launch arguments.
Result<void> install_playlist(Install& in);

// The queue and its current entry; looks its objects up when it runs.
StatePart playlist_state_part(App& app);

}  // namespace nuvra
