#pragma once
#include "app/core/install.h"

namespace nuvra {

// The YouTube account: its shared object, its commands, the queue mark the library clears, the
// handoff's questions about YouTube entries, and the account read after the state file.
Result<void> install_youtube(Install& in);

}  // namespace nuvra
