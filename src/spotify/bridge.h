#pragma once
// The bridge page server: a loopback HTTP server that answers every request with the player page
// (spotify-player.html), which the main window frames invisibly so that the Web Playback SDK gets
// an ordinary web origin. One connection at a time on its own thread, for the life of the process.
#include <chrono>
#include <string>

#include "common/result.h"
#include "spotify/player_url.h"
#include "spotify/spotify_settings.h"

namespace nuvra::spotify {

// The page's bytes, with the addresses of the SDK script and the Web API the settings name.
std::string spotify_player_page(const SpotifySettings& settings);

// The complete response to any request.
std::string spotify_page_response(const std::string& page);

// Binds 127.0.0.1 on a port the system chooses and starts the thread. Errors: "nie mogę
// uruchomić mostu Spotify: …", "nie mogę odczytać adresu mostu Spotify: …", "nie mogę uruchomić
// wątku mostu Spotify".
Result<PlayerUrl> start_spotify_bridge(const std::string& page);

// A connection that sends nothing is given up after this long.
inline constexpr std::chrono::milliseconds kRequestWait{2000};

}  // namespace nuvra::spotify
