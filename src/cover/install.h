#pragma once
#include "app/core/install.h"

namespace nuvra {

// Cover pictures: the `cover` command.
Result<void> install_cover(Install& in);

}  // namespace nuvra
