#pragma once
// A Spotify track as the backend carries it, read from one track object of a Web API answer.
#include <optional>
#include <string>

#include "common/json.h"

namespace nuvra::spotify {

struct SpotifyTrack {
  std::string id;
  std::string title;
  std::string artist;  // the artists' names joined with ", "
  std::string album;
  double duration = 0;  // seconds; 0 when the answer gives no length
};

// {"id", "title", "artist", "album", "duration"}.
Json to_json(const SpotifyTrack& track);

// Nothing for an episode, a local file, or an object without a string id (made only of ASCII
// letters and digits: it goes into addresses and the entry's path) or name.
std::optional<SpotifyTrack> parse_spotify_track(const Json& value);

// Whether every character is an ASCII letter or digit (the form of the service's ids); the
// empty text is not an id.
bool is_spotify_id(std::string_view text);

}  // namespace nuvra::spotify
