/*
 * Starts the bridge before registering anything, so a failure leaves neither an address nor a
 * command behind. The address goes in before the command that looks it up.
 */
#include "youtube_player/install.h"

#include <memory>

#include "youtube_player/bridge.h"
#include "youtube_player/commands.h"

namespace nuvra {

Result<void> install_youtube_player(Install& in) {
  auto url = youtube_player::start_youtube_bridge(youtube_player::bridge_options());
  if (!url) return fail("nie mogę uruchomić mostu YouTube: " + url.error());
  in.app.manage(std::make_shared<youtube_player::PlayerUrl>(std::move(*url)));
  register_youtube_player_commands(in.commands);
  return {};
}

}  // namespace nuvra
