#pragma once
#include "app/core/install.h"

namespace nuvra {

// Stem separation (not built yet): its shared object.
Result<void> install_deconstruct(Install& in);

}  // namespace nuvra
