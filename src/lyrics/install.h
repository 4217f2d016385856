#pragma once
#include "app/core/install.h"

namespace nuvra {

// Lyrics (not built yet): its shared object.
Result<void> install_lyrics(Install& in);

}  // namespace nuvra
