/*
 * Builds the settings anew on each call: the default addresses first, then, in builds with
 * `NUVRA_TEST_HOOKS`, the overrides that are set.
 */
#include "spotify/spotify_settings.h"

#include <cstdlib>

#include "common/test_override.h"
#include "youtube/oauth/account_agent.h"

namespace nuvra::spotify {

SpotifySettings default_spotify_settings() {
  SpotifySettings s;
  s.accounts = "https://accounts.spotify.com";
  s.api_base = "https://api.spotify.com/v1";
  s.sdk = "https://sdk.scdn.co/spotify-player.js";
  s.dashboard = "https://developer.spotify.com/dashboard";
  s.agent = oauth::account_agent(std::chrono::milliseconds(15'000));
  return s;
}

SpotifySettings spotify_settings() {
  SpotifySettings s = default_spotify_settings();
#ifdef NUVRA_TEST_HOOKS
  if (auto v = test_override("NUVRA_TEST_SPOTIFY_ACCOUNTS_HOST")) s.accounts = v;
  // The variable holds the host alone; "/v1" is added because request paths such as "/me" are
  // joined directly to `api_base`.
  if (auto v = test_override("NUVRA_TEST_SPOTIFY_API_HOST")) s.api_base = std::string(v) + "/v1";
  if (auto v = test_override("NUVRA_TEST_SPOTIFY_SDK_HOST")) s.sdk = std::string(v) + "/spotify-player.js";
  if (auto v = test_override("NUVRA_TEST_CA_FILE")) s.agent.ca_file = v;
  // Whole milliseconds: "250" gives a quarter of a second in place of the default three minutes.
  if (auto v = test_override("NUVRA_TEST_SPOTIFY_REDIRECT_WAIT_MS")) s.redirect_wait = std::chrono::milliseconds(std::atol(v));
#endif
  return s;
}

}  // namespace nuvra::spotify
