#pragma once
// The address of the Spotify player page server (the server comes with the Spotify feature).
#include <string>

namespace nuvra::spotify {
struct PlayerUrl {
  std::string url;
};
}  // namespace nuvra::spotify
