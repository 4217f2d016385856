#pragma once
// The address of the YouTube bridge page: "http://127.0.0.1:<port>/".
#include <string>

namespace nuvra::youtube_player {
struct PlayerUrl {
  std::string url;
};
}  // namespace nuvra::youtube_player
