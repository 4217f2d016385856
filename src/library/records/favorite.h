#pragma once
// A favourite: a pointer at a list in any source, with the stations themselves for "radio".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/decode.h"
#include "common/json.h"
#include "common/result.h"
#include "playlist/records/remote_track.h"

namespace nuvra {

enum class FavoriteSource : unsigned char {
  Local, Youtube, Spotify, Audius, Jamendo, Radio, Archive, Podcasts
};

const char* favorite_source_name(FavoriteSource s);
std::optional<FavoriteSource> favorite_source_from_name(std::string_view name);

struct Favorite {
  FavoriteSource source = FavoriteSource::Local;
  std::string id;     // for "local" the decimal id of a library list
  std::string title;
  std::optional<std::vector<RemoteTrack>> items;  // only "radio" keeps them

  bool operator==(const Favorite&) const = default;
};

// {"source", "id", "title"} followed by "items" only when present.
Json to_json(const Favorite& f);
Json to_json(const std::vector<Favorite>& favorites);

template <>
struct JsonDecode<FavoriteSource> {
  static Result<FavoriteSource> decode(const Json& v);
};

// `source`, `id`, `title` required; `items` may be missing or null; also the array form.
template <>
struct JsonDecode<Favorite> {
  static Result<Favorite> decode(const Json& v);
};

}  // namespace nuvra
