#pragma once
// Signing in to the user's own Spotify application: authorization code with PKCE (S256) through
// the system browser and a one-shot listener on 127.0.0.1, the code exchanged for tokens, then
// the account's name and lists read and the file saved.
#include <cstdint>
#include <string>

#include "app/core/app.h"
#include "common/json.h"
#include "common/result.h"
#include "spotify/spotify_settings.h"

namespace nuvra::spotify {

inline constexpr const char* kScope =
    "streaming user-read-private user-read-email playlist-read-private playlist-read-collaborative "
    "user-library-read";

// Starts one sign-in (none while one runs); answers the status.
Json spotify_connect(App& app);

// The thread body and the flow itself. A sign-out or client change during the flow makes it
// fail without storing anything.
void spotify_login_thread(App& app, const std::string& client_id, std::uint64_t generation);
Result<void> spotify_login(App& app, const std::string& client_id, std::uint64_t generation,
                           const SpotifySettings& settings);

// The profile's `display_name`, else its `id`, else "Spotify".
std::string display_name_or_id(const Json& profile);

}  // namespace nuvra::spotify
