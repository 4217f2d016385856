#include "youtube_player/install.h"

#include <memory>

#include "youtube_player/player_url.h"

namespace nuvra {

Result<void> install_youtube_player(Install& in) {
  in.app.manage(std::make_shared<youtube_player::PlayerUrl>());
  return {};
}

}  // namespace nuvra
