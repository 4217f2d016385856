#pragma once
#include "app/core/command.h"

namespace nuvra {

// lyrics_current: the sheet of the queue's current entry.
void register_lyrics_commands(CommandTable& table);

}  // namespace nuvra
