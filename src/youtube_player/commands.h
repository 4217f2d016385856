#pragma once
#include "app/core/command.h"

namespace nuvra {

// youtube_player_url: the bridge page's address.
void register_youtube_player_commands(CommandTable& table);

}  // namespace nuvra
