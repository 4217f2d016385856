#pragma once
// The bridge page server: the shared loopback page server with the player page
// (spotify-player.html, built in byte for byte), which the main window frames invisibly so that
// the Web Playback SDK gets an ordinary web origin of its own, reached by no program command.
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/page_server.h"
#include "spotify/player_url.h"
#include "spotify/spotify_settings.h"

namespace nuvra::spotify {

std::string_view spotify_player_page();

// The head line that lets the framed page use protected media and play without a gesture.
inline constexpr const char* kPlayerPermissions = "Permissions-Policy: encrypted-media=*, autoplay=*\r\n";

// Binds 127.0.0.1 on a port the system chooses and starts the thread `spotify-player`. The
// address is "http://127.0.0.1:<port>/", followed in a test build by the query that names the
// stand-ins of the SDK script and the Web API. Errors: "nie mogę uruchomić mostu Spotify: …",
// "nie mogę odczytać adresu mostu Spotify: …", "nie mogę uruchomić wątku mostu Spotify: …".
Result<PlayerUrl> start_spotify_bridge(const SpotifySettings& settings, platform::PageServerLimits limits = {});

}  // namespace nuvra::spotify
