#pragma once
// The reads of the signed-in user's data from the Web API: the lists (the liked songs first,
// then up to 200 playlists), the tracks of one list (up to 500, in list order), one track, and a
// search page of 10 tracks. Every track read is kept in the track cache.
#include <cstdint>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "common/result.h"
#include "spotify/account.h"
#include "spotify/spotify.h"
#include "spotify/spotify_settings.h"
#include "spotify/track.h"
#include "youtube/oauth/paging.h"

namespace nuvra::spotify {

inline constexpr std::size_t kMaxLists = 200;
inline constexpr std::size_t kMaxItems = 500;

// Both reads page as `oauth::Paging` lets them and end with `oauth::kAbandoned` once `wanted` says
// the job is no longer wanted. A list the service hands out twice is kept once.
Result<std::vector<List>> load_spotify_lists(App& app, Spotify& s, const SpotifySettings& settings,
                                             const oauth::StillWanted& wanted = {});
// "liked" or a playlist id ("nieprawidłowy identyfikator playlisty" for one that is not made of
// letters and digits, before any request).
Result<std::vector<SpotifyTrack>> load_spotify_items(Spotify& s, const std::string& list,
                                                     const SpotifySettings& settings,
                                                     const oauth::StillWanted& wanted = {});
void remember_spotify_tracks(Spotify& s, const std::vector<SpotifyTrack>& tracks);
// From the cache, else from the service. "Spotify nie podał danych utworu" when the answer holds
// no usable track or the id is not one.
Result<SpotifyTrack> fetch_spotify_track(Spotify& s, const std::string& id, const SpotifySettings& settings);
// The query trimmed; an empty one answers nothing without a request.
Result<std::vector<SpotifyTrack>> search_spotify_tracks(Spotify& s, const std::string& query, std::uint64_t offset,
                                                        const SpotifySettings& settings);

}  // namespace nuvra::spotify
