#pragma once
#include "app/core/install.h"

namespace nuvra {

// Lyrics: the request gate and the lyrics_current command.
Result<void> install_lyrics(Install& in);

}  // namespace nuvra
