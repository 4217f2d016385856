#pragma once
#include "app/core/install.h"
#include "state/state_part.h"

namespace nuvra {

// The skins: the shared object, the skin commands and the active id in the state file.
Result<void> install_skins(Install& in);

// The active skin id; looks its objects up when it runs.
StatePart skins_state_part(App& app);

}  // namespace nuvra
