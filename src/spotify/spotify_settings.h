#pragma once
// The addresses of the Spotify services and the limits of every request to them. A release build
// always uses the defaults; a test build also reads overrides from the environment
// (NUVRA_TEST_SPOTIFY_ACCOUNTS_HOST, NUVRA_TEST_SPOTIFY_API_HOST, NUVRA_TEST_SPOTIFY_SDK_HOST,
// NUVRA_TEST_CA_FILE, NUVRA_TEST_SPOTIFY_REDIRECT_WAIT_MS) so that tests reach fake servers.
#include <chrono>
#include <string>

#include "sources/catalogue_settings.h"

namespace nuvra::spotify {

struct SpotifySettings {
  std::string accounts;  // the accounts service: "/authorize" and "/api/token" below it
  std::string api_base;  // the Web API, "/v1" included
  std::string sdk;       // the Web Playback SDK script
  std::string dashboard; // where users register their application
  sources::AgentOptions agent;
  std::chrono::milliseconds redirect_wait{180'000};
};

SpotifySettings default_spotify_settings();
SpotifySettings spotify_settings();

}  // namespace nuvra::spotify
