#pragma once
#include "app/core/command.h"

namespace nuvra {

// The queue commands of the windows: view, next, previous, select, remove, clear, add and cut.
void register_playlist_commands(CommandTable& table);

}  // namespace nuvra
