#pragma once
#include "app/core/install.h"

namespace nuvra {

// Add-ons: the shared object, the commands, and the installer behind the add-on links.
Result<void> install_plugins(Install& in);

}  // namespace nuvra
