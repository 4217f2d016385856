#pragma once
#include "app/core/install.h"

namespace nuvra {

// Stem separation: its shared object, the command `deconstruct` and the follow-up of track loads.
Result<void> install_deconstruct(Install& in);

}  // namespace nuvra
