#pragma once
// The address of the YouTube player page server (the server itself comes with the YouTube
// feature; until then the address is empty).
#include <string>

namespace nuvra::youtube_player {
struct PlayerUrl {
  std::string url;
};
}  // namespace nuvra::youtube_player
