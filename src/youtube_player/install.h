#pragma once
#include "app/core/install.h"

namespace nuvra {

// The YouTube player bridge: starts the page server (a failure ends the start-up) and registers
// its address and youtube_player_url.
Result<void> install_youtube_player(Install& in);

}  // namespace nuvra
