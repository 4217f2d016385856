/*
 * Turns favourites into JSON and back. One name table serves both ways: writing indexes it by the
 * enum value, reading searches it for the name and casts the position back to the enum.
 */
#include "library/records/favorite.h"

#include "playlist/records/entry.h"

namespace nuvra {

namespace {
// Must keep the order of FavoriteSource, since a name's position is its enum value: "spotify"
// stands at 2, as Spotify does.
constexpr const char* kNames[] = {"local",   "youtube", "spotify", "audius",
                                  "jamendo", "radio",   "archive", "podcasts"};

Result<FavoriteSource> source_by_name(const std::string& name) {
  if (auto s = favorite_source_from_name(name)) return *s;
  return fail("unknown variant `" + name +
              "`, expected one of `local`, `youtube`, `spotify`, `audius`, `jamendo`, `radio`, "
              "`archive`, `podcasts`");
}
}  // namespace

// The mask keeps the index inside the eight names whatever the value: 9 would give 1, "youtube".
const char* favorite_source_name(FavoriteSource s) { return kNames[static_cast<int>(s) & 7]; }

// Exact, case-sensitive match; an unknown name gives none, which the decoder turns into an error.
std::optional<FavoriteSource> favorite_source_from_name(std::string_view name) {
  for (int i = 0; i < 8; ++i)
    if (name == kNames[i]) return static_cast<FavoriteSource>(i);
  return std::nullopt;
}

Json to_json(const Favorite& f) {
  Json j = Json::object();
  j["source"] = favorite_source_name(f.source);
  j["id"] = f.id;
  j["title"] = f.title;
  // An empty but present list is still written as [], so it stays distinct from no list.
  if (f.items) {
    Json items = Json::array();
    for (const auto& t : *f.items) items.push_back(to_json(t));
    j["items"] = std::move(items);
  }
  return j;
}

Json to_json(const std::vector<Favorite>& favorites) {
  Json a = Json::array();
  for (const auto& f : favorites) a.push_back(to_json(f));
  return a;
}

Result<FavoriteSource> JsonDecode<FavoriteSource>::decode(const Json& v) {
  auto name = enum_variant_name(v, "FavoriteSource");
  if (!name) return name.take_error();
  return source_by_name(*name);
}

Result<Favorite> JsonDecode<Favorite>::decode(const Json& v) {
  Favorite f;
  std::vector<RecordField> fields{
      required_field("source", f.source),
      required_field("id", f.id),
      required_field("title", f.title),
      optional_field("items", f.items),
  };
  if (auto r = decode_record(v, "struct Favorite", fields); !r) return r.take_error();
  return f;
}

}  // namespace nuvra
