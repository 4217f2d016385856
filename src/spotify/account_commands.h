#pragma once
// The account commands that answer with the status: configure the client id, sign out, re-read
// the lists on a job thread.
#include <string>

#include "app/core/app.h"
#include "common/json.h"

namespace nuvra::spotify {

Json spotify_configure(App& app, const std::string& client_id);
Json spotify_disconnect(App& app);
Json spotify_reload(App& app);
void run_spotify_reload(App& app, std::uint64_t generation);

}  // namespace nuvra::spotify
