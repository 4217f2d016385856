#pragma once
#include "app/core/install.h"

namespace nuvra {

// The Spotify account: its shared object, the bridge page server and its address, the commands,
// the account file read after the state file, and the ports of the library and the lyrics.
Result<void> install_spotify(Install& in);

}  // namespace nuvra
