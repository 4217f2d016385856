#pragma once
// Spotify tracks into the play queue: the search results that `spotify_add` appends, and whole
// lists that a job thread of `spotify_load` reads and appends or makes the queue.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "common/json.h"
#include "common/result.h"
#include "playlist/records/entry.h"
#include "spotify/spotify.h"
#include "spotify/track.h"

namespace nuvra::spotify {

// path "spotify:track:<id>", title "<artist> — <title>" (the title alone without artists).
Entry spotify_entry(const SpotifyTrack& track);

// The index of the first appended entry. "nie znam tych utworów" when no id is one the track
// cache knows.
Result<std::size_t> add_spotify_tracks(App& app, Spotify& s, const std::vector<std::string>& ids);

// Starts the job when signed in and no list job runs; answers the status.
Json start_spotify_load(App& app, Spotify& s, const std::string& list, bool append);

// The job's body, on its own thread.
void run_spotify_load(App& app, const std::string& list, bool append, std::uint64_t generation);

// The old queue into the list it mirrored, no active list, the tracks as the queue, `loaded`.
void replace_playlist_with_spotify(App& app, const std::string& list, const std::vector<SpotifyTrack>& tracks);

}  // namespace nuvra::spotify
