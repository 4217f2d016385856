#pragma once
#include "app/core/command.h"

namespace nuvra {

// The library window's six commands and `playlist_load_streams`.
void register_library_commands(CommandTable& table);

}  // namespace nuvra
