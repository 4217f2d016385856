#pragma once
// The bridge page "youtube-player.html", built into the program byte for byte.
#include <string_view>

namespace nuvra::youtube_player {

std::string_view youtube_player_page();

}  // namespace nuvra::youtube_player
