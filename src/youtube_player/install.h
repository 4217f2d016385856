#pragma once
#include "app/core/install.h"

namespace nuvra {

// The YouTube player page (not built yet): its address.
Result<void> install_youtube_player(Install& in);

}  // namespace nuvra
