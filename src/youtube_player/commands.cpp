/*
 * Answers the address that install_youtube_player placed in the shared state, or the lookup's own
 * error if that fails.
 */
#include "youtube_player/commands.h"

#include "youtube_player/player_url.h"

namespace nuvra {

void register_youtube_player_commands(CommandTable& table) {
  table.add("youtube_player_url", [](Call& c) -> Answer {
    auto url = c.shared<youtube_player::PlayerUrl>("youtube_player::PlayerUrl");
    if (!url) return url.take_error();
    return (*url)->url;
  });
}

}  // namespace nuvra
