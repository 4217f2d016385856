#pragma once
#include "app/core/install.h"
#include "state/state_part.h"

namespace nuvra {

// The settings, their commands, their part of the state file and the snapshot resent on every load
// of the main page.
Result<void> install_settings(Install& in);

// Every stored setting; after a restore the settings count as restored and the windows get the
// snapshot; looks its objects up when it runs.
StatePart settings_state_part(App& app);

}  // namespace nuvra
