#pragma once
#include "app/core/install.h"

namespace nuvra {

// The internet catalogues: the two commands.
Result<void> install_sources(Install& in);

}  // namespace nuvra
