#pragma once
#include "app/core/install.h"

namespace nuvra {

// Handing the queue to a phone: the shared object and the two commands.
Result<void> install_handoff(Install& in);

}  // namespace nuvra
