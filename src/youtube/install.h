#pragma once
#include "app/core/install.h"

namespace nuvra {

// The YouTube account (not built yet): its shared object.
Result<void> install_youtube(Install& in);

}  // namespace nuvra
