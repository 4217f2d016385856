#pragma once
#include "app/core/install.h"

namespace nuvra {

// Tag reading and writing: the two commands and the caption fix the library asks for.
Result<void> install_tags(Install& in);

}  // namespace nuvra
