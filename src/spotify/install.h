#pragma once
#include "app/core/install.h"

namespace nuvra {

// The Spotify account (not built yet): its shared object and the player page's address.
Result<void> install_spotify(Install& in);

}  // namespace nuvra
