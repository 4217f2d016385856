#pragma once
#include "app/core/install.h"

namespace nuvra {

// The state file: the store, its commands, the ports of the save for the windows.
Result<void> install_state(Install& in);

}  // namespace nuvra
