#pragma once
// What the lyrics of a Spotify entry need of the Spotify account: the track's names and length.
// The Spotify feature provides the lookup; without it every lookup fails with its usual text.
#include <functional>
#include <string>

#include "app/core/app.h"
#include "common/result.h"

namespace nuvra::lyrics {

struct SpotifyTrack {
  std::string title;
  std::string artist;  // the track's artists' names joined with ", "
  std::string album;
  double duration = 0;  // seconds
};

struct SpotifyTrackLookup {
  std::function<Result<SpotifyTrack>(App&, const std::string& track_id)> fetch =
      [](App&, const std::string&) -> Result<SpotifyTrack> { return fail("Spotify nie podał danych utworu"); };
};

}  // namespace nuvra::lyrics
