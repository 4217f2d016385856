/*
 * Reads lists and tracks through `spotify_get` and turns the answers into records. The two paged
 * reads ask for 50 elements at a time by offset and stop at an empty page, at one without a
 * `next`, at the cap, or when the job is no longer wanted; one failed page fails the whole read.
 * Search and the single lookup put what they read into the track cache themselves, while
 * `load_spotify_items` leaves that to its caller.
 */
#include "spotify/web_api.h"

#include "settings/language.h"
#include "sources/reply_fields.h"
#include "spotify/web_client.h"

namespace nuvra::spotify {

namespace {

// The `total` inside `holder`[key] when that is an unsigned integer.
std::optional<std::uint64_t> total_in(const Json& holder, const char* key) {
  auto it = holder.find(key);
  if (it == holder.end() || !it->is_object()) return std::nullopt;
  auto total = it->find("total");
  // A negative or fractional total counts as none, so the conversion cannot wrap around.
  if (total == it->end() || !total->is_number_unsigned()) return std::nullopt;
  return total->get<std::uint64_t>();
}

// Null covers both a malformed page and an empty one, since either ends the paging. The result
// points into `page`, which must outlive it.
const Json* items_of(const Json& page) {
  if (!page.is_object()) return nullptr;
  auto it = page.find("items");
  if (it == page.end() || !it->is_array() || it->empty()) return nullptr;
  return &*it;
}

// The last page carries a null `next`. Only its presence matters here; the address in it is not
// followed.
bool has_next(const Json& page) {
  auto it = page.find("next");
  return it != page.end() && !it->is_null();
}

// The page after the one at `offset`, as paging follows it: the pages are asked for by their
// offset, which always moves on, so only a page that adds nothing (or the cap) ends an endless list.
std::optional<std::string> next_page(const Json& page, std::uint64_t offset) {
  return has_next(page) ? std::optional<std::string>(std::to_string(offset + 50)) : std::nullopt;
}

}  // namespace

Result<std::vector<List>> load_spotify_lists(App& app, Spotify& s, const SpotifySettings& settings,
                                             const oauth::StillWanted& wanted) {
  oauth::Paging paging(kMaxLists, wanted);
  // The liked songs are not among the playlists the service returns, so their entry is made by
  // hand, with count 0 and the id that `load_spotify_items` recognises.
  std::vector<List> lists{{"liked", localized(app, "Polubione utwory", "Liked Songs"), 0}};
  // The size includes the liked entry, hence `<=`: four full pages make 201 entries and end the
  // loop.
  for (std::uint64_t offset = 0; lists.size() <= kMaxLists; offset += 50) {
    if (!paging.wanted()) return fail(oauth::kAbandoned);
    const std::size_t before = lists.size();
    auto page = spotify_get(s, settings.api_base + "/me/playlists",
                            {{"limit", "50"}, {"offset", std::to_string(offset)}}, settings);
    if (!page) return page.take_error();
    const Json* items = items_of(*page);
    if (!items) break;
    for (const Json& item : *items) {
      if (!item.is_object()) continue;
      auto id = item.find("id");
      auto name = item.find("name");
      if (id == item.end() || !id->is_string() || name == item.end() || !name->is_string()) continue;
      // The count is taken from `items`, else from `tracks`, else it is 0.
      std::uint64_t count = total_in(item, "items").value_or(total_in(item, "tracks").value_or(0));
      lists.push_back({id->get<std::string>(), name->get<std::string>(), count});
    }
    // Repeats go before the gain is counted, so a page of 50 known playlists counts as adding 0.
    // Earlier pages are already free of repeats, which keeps the subtraction from going below
    // zero.
    oauth::drop_repeated_ids(lists);
    if (!paging.follow(next_page(*page, offset), lists.size() - before)) break;
  }
  return lists;
}

Result<std::vector<SpotifyTrack>> load_spotify_items(Spotify& s, const std::string& list,
                                                     const SpotifySettings& settings,
                                                     const oauth::StillWanted& wanted) {
  oauth::Paging paging(kMaxItems, wanted);
  std::string path;
  if (list == "liked") {
    path = "/me/tracks";
  } else {
    // The id becomes part of the request path unescaped, so it is checked first.
    if (!is_spotify_id(list)) return fail("nieprawidłowy identyfikator playlisty");
    path = "/playlists/" + list + "/items";
  }
  std::vector<SpotifyTrack> tracks;
  for (std::uint64_t offset = 0; tracks.size() < kMaxItems; offset += 50) {
    // Asked before each request, so an abandoned job costs at most the request already under way.
    if (!paging.wanted()) return fail(oauth::kAbandoned);
    const std::size_t before = tracks.size();
    auto page = spotify_get(s, settings.api_base + path,
                            {{"limit", "50"}, {"offset", std::to_string(offset)}, {"additional_types", "track"}},
                            settings);
    if (!page) return page.take_error();
    const Json* items = items_of(*page);
    if (!items) break;
    for (const Json& element : *items) {
      if (!element.is_object()) continue;
      auto item = element.find("item");
      // `track` is tried only when `item` is absent. A null under either key is turned down by the
      // parser and the element skipped.
      if (item == element.end()) item = element.find("track");
      if (item == element.end()) continue;
      if (auto track = parse_spotify_track(*item)) tracks.push_back(std::move(*track));
    }
    if (!paging.follow(next_page(*page, offset), tracks.size() - before)) break;
  }
  // The loop tests the size only between pages: 490 tracks plus a full page make 540, cut here to
  // 500.
  if (tracks.size() > kMaxItems) tracks.resize(kMaxItems);
  return tracks;
}

void remember_spotify_tracks(Spotify& s, const std::vector<SpotifyTrack>& tracks) {
  std::lock_guard lock(s.tracks_mutex);
  for (const SpotifyTrack& t : tracks) s.tracks.insert_or_assign(t.id, t);
}

Result<SpotifyTrack> fetch_spotify_track(Spotify& s, const std::string& id, const SpotifySettings& settings) {
  {
    std::lock_guard lock(s.tracks_mutex);
    // The lock ends with this block, so a slow request does not hold up other users of the cache.
    // Two callers may then fetch the same id at once; the later result replaces the earlier one.
    if (auto it = s.tracks.find(id); it != s.tracks.end()) return it->second;
  }
  if (!is_spotify_id(id)) return fail("Spotify nie podał danych utworu");
  auto answer = spotify_get(s, settings.api_base + "/tracks/" + id, {}, settings);
  if (!answer) return answer.take_error();
  auto track = parse_spotify_track(*answer);
  if (!track) return fail("Spotify nie podał danych utworu");
  remember_spotify_tracks(s, {*track});
  return *track;
}

Result<std::vector<SpotifyTrack>> search_spotify_tracks(Spotify& s, const std::string& query, std::uint64_t offset,
                                                        const SpotifySettings& settings) {
  const std::string q(trim_unicode(query));
  if (q.empty()) return std::vector<SpotifyTrack>{};
  auto page = spotify_get(s, settings.api_base + "/search",
                          {{"q", q}, {"type", "track"}, {"limit", "10"}, {"offset", std::to_string(offset)}},
                          settings);
  if (!page) return page.take_error();
  std::vector<SpotifyTrack> found;
  if (page->is_object()) {
    // The search answer wraps its page in a `tracks` object. Any other shape gives an empty result
    // rather than an error.
    auto tracks = page->find("tracks");
    if (tracks != page->end() && tracks->is_object()) {
      auto items = tracks->find("items");
      if (items != tracks->end() && items->is_array())
        for (const Json& item : *items)
          if (auto t = parse_spotify_track(item)) found.push_back(std::move(*t));
    }
  }
  // Needed for adding results to the queue: `add_spotify_tracks` receives only ids and skips those
  // that are not cached.
  remember_spotify_tracks(s, found);
  return found;
}

}  // namespace nuvra::spotify
