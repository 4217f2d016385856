#include "spotify/spotify_settings.h"

#include <cstdlib>

namespace nuvra::spotify {

namespace {
#ifdef NUVRA_TEST_HOOKS
const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}
#endif
}  // namespace

SpotifySettings default_spotify_settings() {
  SpotifySettings s;
  s.accounts = "https://accounts.spotify.com";
  s.api_base = "https://api.spotify.com/v1";
  s.sdk = "https://sdk.scdn.co/spotify-player.js";
  s.dashboard = "https://developer.spotify.com/dashboard";
  s.agent = sources::default_catalogue_settings().agent;
  // Every request ends within 15 s; a token or a page of a list is small.
  s.agent.connect_timeout = std::chrono::milliseconds(10'000);
  s.agent.read_timeout = std::chrono::milliseconds(15'000);
  s.agent.deadline = std::chrono::milliseconds(15'000);
  s.agent.max_redirects = 5;
  s.agent.json_limit = 8u << 20;
  return s;
}

SpotifySettings spotify_settings() {
  SpotifySettings s = default_spotify_settings();
#ifdef NUVRA_TEST_HOOKS
  if (auto v = env("NUVRA_TEST_SPOTIFY_ACCOUNTS_HOST")) s.accounts = v;
  if (auto v = env("NUVRA_TEST_SPOTIFY_API_HOST")) s.api_base = std::string(v) + "/v1";
  if (auto v = env("NUVRA_TEST_SPOTIFY_SDK_HOST")) s.sdk = std::string(v) + "/spotify-player.js";
  if (auto v = env("NUVRA_TEST_CA_FILE")) s.agent.ca_file = v;
  if (auto v = env("NUVRA_TEST_SPOTIFY_REDIRECT_WAIT_MS")) s.redirect_wait = std::chrono::milliseconds(std::atol(v));
#endif
  return s;
}

}  // namespace nuvra::spotify
