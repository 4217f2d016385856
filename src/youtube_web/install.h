#pragma once
#include "app/core/install.h"

namespace nuvra {

// The YouTube web window: its shared state, its two commands, the handler of its window's events
// and the listener that hands the windows' `tube:command`s to its page.
Result<void> install_youtube_web(Install& in);

}  // namespace nuvra
