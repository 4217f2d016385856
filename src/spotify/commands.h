#pragma once
#include "app/core/command.h"

namespace nuvra {

// The Spotify commands: the account, sign-in, lists, search, adding, the player's token and
// the bridge page's address.
void register_spotify_commands(CommandTable& table);

}  // namespace nuvra
