#include "spotify/install.h"

#include <memory>

#include "spotify/player_url.h"
#include "spotify/spotify.h"

namespace nuvra {

// When the account is built: its rows answer an abnormal end of `spotify_token` with
// {.abort_prefix = "odnawianie tokenu zostało przerwane: "} and of `spotify_search` with
// {.abort_prefix = "wyszukiwanie zostało przerwane: "}, and this installer provides
// SpotifyQueueMark (library/library_hooks.h).
Result<void> install_spotify(Install& in) {
  in.app.manage(std::make_shared<Spotify>());
  in.app.manage(std::make_shared<spotify::PlayerUrl>());
  return {};
}

}  // namespace nuvra
