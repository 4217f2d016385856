/*
 * Wires the Spotify feature into the app: the shared account object, the address of the page
 * server, the commands, and the hooks through which the queue and the lyrics reach Spotify. A
 * server that fails to start ends the install with an error before the commands and hooks are
 * registered.
 */
#include "spotify/install.h"

#include <memory>

#include "library/library_hooks.h"
#include "lyrics/spotify_track.h"
#include "spotify/account_store.h"
#include "spotify/bridge.h"
#include "spotify/commands.h"
#include "spotify/player_url.h"
#include "spotify/spotify.h"
#include "spotify/web_api.h"
#include "state/state_part.h"
#include "state/state_store.h"

namespace nuvra {

Result<void> install_spotify(Install& in) {
  in.app.manage(std::make_shared<Spotify>());
  auto url = spotify::start_spotify_bridge(spotify::spotify_settings());
  if (!url) return fail("nie mogę uruchomić mostu Spotify: " + url.error());
  in.app.manage(std::make_shared<spotify::PlayerUrl>(std::move(*url)));
  register_spotify_commands(in.commands);
  in.app.provide(SpotifyQueueMark{.clear = [](App& app) { spotify::spotify_clear_loaded(app); }});
  in.app.provide(lyrics::SpotifyTrackLookup{
      .fetch = [](App& app, const std::string& id) -> Result<lyrics::SpotifyTrack> {
        // The pointer may be null, so a lookup without the account object fails with an ordinary
        // error instead of a dereference.
        auto* s = app.try_state<Spotify>();
        if (!s) return fail("Spotify nie podał danych utworu");
        auto t = spotify::fetch_spotify_track(*s, id, spotify::spotify_settings());
        if (!t) return t.take_error();
        return lyrics::SpotifyTrack{t->title, t->artist, t->album, t->duration};
      }});
  // The account is read once the state file has been restored.
  App* app = &in.app;
  // The lambda keeps a copy of the App pointer rather than a reference to `in`, so it depends on
  // the App's lifetime alone.
  add_state_part(in.app, StatePart{.restore = [app](const Persisted&) { spotify::load_spotify_account(*app); }});
  return {};
}

}  // namespace nuvra
