#pragma once
#include "app/core/install.h"

namespace nuvra {

// The YouTube web window (not built yet): its shared object.
Result<void> install_youtube_web(Install& in);

}  // namespace nuvra
