#pragma once
// The account's list jobs: `youtube_reload` re-reads the account's lists, `youtube_load` makes a
// list's videos the play queue. Each runs on a thread of its own, one at a time (the `loading`
// flag), reports its progress and ends with the progress cleared and the status broadcast. A job
// that ends after a sign-out (or a new sign-in) stores nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "common/json.h"
#include "playlist/records/entry.h"

namespace nuvra::youtube {

Json youtube_reload(App& app);
Json youtube_load(App& app, const std::string& list);

void run_youtube_reload(App& app, std::uint64_t generation);
void run_youtube_load(App& app, const std::string& list, std::uint64_t generation);

// The old queue into the library list it mirrored, no active list, the entries as the queue, no
// Spotify list loaded, `list` loaded; then `playlist:changed`, `library:changed` and a save.
void replace_playlist_with_youtube(App& app, const std::string& list, std::vector<Entry> entries);

}  // namespace nuvra::youtube
