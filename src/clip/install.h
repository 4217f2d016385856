#pragma once
#include "app/core/install.h"

namespace nuvra {

// The clip cutter behind `playlist_cut`.
Result<void> install_clip(Install& in);

}  // namespace nuvra
