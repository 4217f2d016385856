#pragma once
// The account commands that answer with the status at once: configure the user's own client, sign
// out, and set the progress a window shows for a YouTube job.
#include <cstdint>
#include <string>

#include "app/core/app.h"
#include "common/json.h"

namespace nuvra::youtube {

Json youtube_configure(App& app, const std::string& client_id, const std::string& client_secret);
Json youtube_disconnect(App& app);
Json youtube_progress(App& app, bool active, const std::string& stage, std::uint64_t done, std::uint64_t total);

}  // namespace nuvra::youtube
