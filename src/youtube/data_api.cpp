/*
 * Reads lists and videos page by page through the `ApiGet` it is given, and turns videos into
 * play-queue entries. Each paging loop asks whether the job is still wanted, fetches a page, adds
 * its rows, reports progress and lets `Paging` decide whether to follow the next token. Liked
 * videos arrive complete in one pass, while a playlist's videos need a second pass for their
 * lengths. A failed page discards what was collected and returns the error, except for the related
 * lists, which are optional.
 */
#include "youtube/data_api.h"

#include <algorithm>
#include <limits>

#include "platform/log.h"
#include "settings/language.h"
#include "youtube/account_store.h"
#include "youtube/google_client.h"
#include "youtube/oauth/paging.h"
#include "youtube/oauth/percent.h"

namespace nuvra::youtube {

namespace {

// Kept as text because it is appended to request addresses.
constexpr const char* kPage = "50";

// `contains` comes first because `at` throws on a missing path; "/items/0/..." on an empty array
// therefore gives null. The pointer refers into `j` and is valid only as long as `j` is.
const Json* at(const Json& j, const char* pointer) {
  const Json::json_pointer p(pointer);
  return j.contains(p) ? &j.at(p) : nullptr;
}
std::optional<std::string> string_at(const Json& j, const char* pointer) {
  const Json* v = at(j, pointer);
  return v && v->is_string() ? std::optional<std::string>(v->get<std::string>()) : std::nullopt;
}
// A negative number, a fraction or a number written as a string counts as absent, so callers fall
// back to their default.
std::optional<std::uint64_t> unsigned_at(const Json& j, const char* pointer) {
  const Json* v = at(j, pointer);
  return v && v->is_number_unsigned() ? std::optional<std::uint64_t>(v->get<std::uint64_t>()) : std::nullopt;
}
// The empty array is static so that the returned reference stays valid; a page without items then
// simply gives a loop with no rounds.
const Json& items_of(const Json& page) {
  static const Json kNone = Json::array();
  const Json* items = page.is_object() ? at(page, "/items") : nullptr;
  return items && items->is_array() ? *items : kNone;
}
std::string page_part(const std::optional<std::string>& token) {
  return token ? "&pageToken=" + oauth::percent_encode(*token) : std::string();
}
std::optional<std::string> next_page(const Json& page) {
  return page.is_object() ? string_at(page, "/nextPageToken") : std::nullopt;
}

bool id_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// A page's items as videos, skipping those without an id of the video form.
void take_videos(const Json& page, const char* id_pointer, bool with_duration, std::vector<YoutubeVideo>& into) {
  // Repeated ids are kept, since a playlist may hold the same video twice and the order must match
  // the list.
  for (const Json& item : items_of(page)) {
    auto id = string_at(item, id_pointer);
    if (!id || !is_video_id(*id)) continue;
    YoutubeVideo v{*id, string_at(item, "/snippet/title").value_or("bez tytułu"), 0};
    if (with_duration)
      if (auto d = string_at(item, "/contentDetails/duration")) v.duration = youtube_duration(*d);
    into.push_back(std::move(v));
  }
}

Result<std::vector<YoutubeVideo>> liked_videos(App& app, const ApiGet& get, const YoutubeSettings& settings,
                                               oauth::Paging paging) {
  std::vector<YoutubeVideo> videos;
  std::uint64_t expected = 0;
  std::optional<std::string> token;
  for (;;) {
    if (!paging.wanted()) return fail(oauth::kAbandoned);
    // The size before the page lets `paging.follow` be told how many videos this page really
    // added, skipped items not counted.
    const std::size_t before = videos.size();
    auto page = get(settings.api_base + "/videos?part=snippet,contentDetails&myRating=like&maxResults=" + kPage +
                    page_part(token));
    if (!page) return page.take_error();
    // The largest total seen is kept, because a page without `totalResults` reads as 0 and would
    // otherwise shrink the progress bar's total.
    expected = std::max(expected, unsigned_at(*page, "/pageInfo/totalResults").value_or(0));
    take_videos(*page, "/id", true, videos);
    // With 50 videos read, an expected 1200 shows as 50 of 500, and an unknown total as 50 of 50.
    set_youtube_progress(app, "tracks", videos.size(),
                         std::min<std::uint64_t>(std::max<std::uint64_t>(expected, videos.size()), kMaxVideos));
    token = next_page(*page);
    if (videos.size() >= kMaxVideos || !paging.follow(token, videos.size() - before)) return videos;
  }
}

Result<std::vector<YoutubeVideo>> playlist_videos(App& app, const ApiGet& get, const std::string& list,
                                                  const YoutubeSettings& settings, oauth::Paging paging) {
  std::vector<YoutubeVideo> videos;
  std::uint64_t expected = 0;
  std::optional<std::string> token;
  for (;;) {
    if (!paging.wanted()) return fail(oauth::kAbandoned);
    const std::size_t before = videos.size();
    auto page = get(settings.api_base + "/playlistItems?part=snippet,contentDetails&playlistId=" +
                    oauth::percent_encode(list) + "&maxResults=" + kPage + page_part(token));
    if (!page) return page.take_error();
    expected = std::max(expected, unsigned_at(*page, "/pageInfo/totalResults").value_or(0));
    take_videos(*page, "/contentDetails/videoId", false, videos);
    // The total is doubled because the lengths form the second half of the job: with 120 videos
    // expected, the first full page shows 50 of 240.
    set_youtube_progress(app, "tracks", videos.size(),
                         2 * std::min<std::uint64_t>(std::max<std::uint64_t>(expected, videos.size()), kMaxVideos));
    token = next_page(*page);
    if (videos.size() >= kMaxVideos || !paging.follow(token, videos.size() - before)) break;
  }
  const std::size_t n = videos.size();
  // Lengths are asked for in batches of up to 50 ids: 120 videos give the ranges 0-50, 50-100 and
  // 100-120. An empty playlist sends no request here.
  for (std::size_t start = 0, k = 0; start < n; start += 50, ++k) {
    if (!paging.wanted()) return fail(oauth::kAbandoned);
    const std::size_t end = std::min(n, start + 50);
    std::string ids;
    for (std::size_t i = start; i < end; ++i) ids += (i > start ? "," : "") + videos[i].id;
    auto answer = get(settings.api_base + "/videos?part=contentDetails&id=" + oauth::percent_encode(ids));
    if (!answer) return answer.take_error();
    std::vector<bool> given(end - start, false);
    // Answers are matched by id and not by position, because the service may leave videos out; a
    // video without an answer keeps duration 0.
    for (const Json& item : items_of(*answer)) {
      auto id = string_at(item, "/id");
      auto d = string_at(item, "/contentDetails/duration");
      if (!id || !d) continue;
      for (std::size_t i = start; i < end; ++i) {
        if (videos[i].id != *id) continue;
        // The first video of the batch with this id takes the length.
        if (!given[i - start]) {
          videos[i].duration = youtube_duration(*d);
          given[i - start] = true;
        }
        break;
      }
    }
    // Continues from the first half: for 120 videos the three batches report 170, 220 and 240 of
    // 240. The `min` keeps the short last batch from passing the end.
    set_youtube_progress(app, "details", n + std::min<std::uint64_t>(n, 50 * (k + 1)), 2 * n);
  }
  return videos;
}

}  // namespace

bool is_video_id(std::string_view id) { return id.size() == 11 && std::all_of(id.begin(), id.end(), id_char); }
// The explicit test for empty is needed because `all_of` is true for an empty range.
bool is_list_id(std::string_view id) { return !id.empty() && std::all_of(id.begin(), id.end(), id_char); }

// The returned function holds a reference to `app` and must not outlive it. State and settings are
// looked up anew at every call.
ApiGet account_get(App& app) {
  return [&app](const std::string& address) {
    return youtube_get(app.state<Youtube>(), address, youtube_settings());
  };
}

std::optional<List> related_list(const Json* related, const char* key, std::string title) {
  // `related` is null when the account's answer has no related playlists, which is a normal case
  // and not an error.
  if (!related || !related->is_object()) return std::nullopt;
  auto it = related->find(key);
  if (it == related->end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
  return List{it->get<std::string>(), std::move(title), 0};
}

Result<std::vector<List>> load_youtube_lists(App& app, const ApiGet& get, const YoutubeSettings& settings,
                                             const oauth::StillWanted& wanted) {
  oauth::Paging paging(kMaxLists, wanted);
  std::vector<List> lists;
  // A failure here is logged and the playlists are still read, so the user loses just the liked
  // and uploaded lists.
  if (auto channel = get(settings.api_base + "/channels?part=contentDetails&mine=true")) {
    const Json* related = at(*channel, "/items/0/contentDetails/relatedPlaylists");
    if (auto l = related_list(related, "likes", localized(app, "Polubione filmy", "Liked videos"))) lists.push_back(*l);
    if (auto l = related_list(related, "uploads", localized(app, "Przesłane filmy", "Uploads"))) lists.push_back(*l);
  } else {
    log::warn(kLog, "nie mogę odczytać playlist powiązanych: " + channel.error());
  }
  // Taken before paging starts, because the service's `totalResults` counts playlists without
  // these extra lists.
  const std::uint64_t related_count = lists.size();
  set_youtube_progress(app, "lists", related_count, 0);
  std::optional<std::string> token;
  for (;;) {
    if (!paging.wanted()) return fail(oauth::kAbandoned);
    const std::size_t before = lists.size();
    auto page = get(settings.api_base + "/playlists?part=snippet,contentDetails&mine=true&maxResults=" + kPage +
                    page_part(token));
    if (!page) return page.take_error();
    std::uint64_t expected = related_count;
    // The sum stops at the largest value instead of wrapping: 2 related lists plus the maximum
    // would otherwise come out as 1.
    if (auto total = unsigned_at(*page, "/pageInfo/totalResults"))
      expected = *total > std::numeric_limits<std::uint64_t>::max() - related_count
                     ? std::numeric_limits<std::uint64_t>::max()
                     : related_count + *total;
    for (const Json& item : items_of(*page)) {
      auto id = string_at(item, "/id");
      if (!id) continue;
      lists.push_back({*id, string_at(item, "/snippet/title").value_or("bez nazwy"),
                       unsigned_at(item, "/contentDetails/itemCount").value_or(0)});
    }
    // Runs before the new lists are counted, so a page that repeats known ids does not look like
    // progress to `paging.follow`.
    oauth::drop_repeated_ids(lists);
    // With 2 related lists and 37 playlists the total is 39; with 700 playlists it is 200. The
    // outer `max` keeps it from falling below the number already read.
    set_youtube_progress(app, "lists", lists.size(),
                         std::max<std::uint64_t>(lists.size(), std::min<std::uint64_t>(expected, kMaxLists)));
    token = next_page(*page);
    if (lists.size() >= kMaxLists || !paging.follow(token, lists.size() - before)) return lists;
  }
}

Result<std::vector<YoutubeVideo>> load_youtube_items(App& app, const ApiGet& get, const std::string& list,
                                                     const YoutubeSettings& settings,
                                                     const oauth::StillWanted& wanted) {
  if (list.starts_with("LL")) return liked_videos(app, get, settings, oauth::Paging(kMaxVideos, wanted));
  return playlist_videos(app, get, list, settings, oauth::Paging(kMaxVideos, wanted));
}

// Digits collect until a letter gives them a unit: "PT4M13S" is 4 * 60 + 13 = 253, and "P1DT2H" is
// 86400 + 7200 = 93600. Digits with no letter after them add nothing.
double youtube_duration(std::string_view text) {
  if (text.size() < 2 || text[0] != 'P') return 0;
  double total = 0;
  std::string digits;
  // M means months before the T and minutes after it, so "PT1M" gives 60 while "P1M" adds 0.
  bool time_part = false;
  for (char c : text.substr(1)) {
    if (c == 'T') {
      time_part = true;
    } else if (c >= '0' && c <= '9') {
      digits.push_back(c);
    } else {
      // Summed as a double, so a very long run of digits cannot overflow an integer.
      double number = 0;
      for (char d : digits) number = number * 10 + (d - '0');
      digits.clear();
      double unit = 0;
      if (c == 'D') unit = 86'400;
      else if (time_part && c == 'H') unit = 3'600;
      else if (time_part && c == 'M') unit = 60;
      else if (time_part && c == 'S') unit = 1;
      total += number * unit;
    }
  }
  return total;
}

std::vector<Entry> youtube_entries(const std::vector<YoutubeVideo>& videos, const YoutubeSettings& settings) {
  std::vector<Entry> entries;
  entries.reserve(videos.size());
  for (const YoutubeVideo& v : videos) {
    // The id goes into the link without encoding, so its form is checked here too, whatever the
    // source of `videos`. The result can be shorter than the input, and indexes need not match.
    if (!is_video_id(v.id)) continue;
    entries.push_back(Entry{settings.site + "/watch?v=" + v.id, v.title, v.duration, EntrySource::Youtube});
  }
  return entries;
}

}  // namespace nuvra::youtube
