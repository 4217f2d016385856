#pragma once
#include "app/core/command.h"

namespace nuvra {

// The YouTube account's command rows.
void register_youtube_commands(CommandTable& table);

}  // namespace nuvra
