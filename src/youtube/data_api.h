#pragma once
// The reads of the signed-in user's data from the YouTube Data API: the account's lists (the
// liked videos and uploads first, then up to 200 playlists) and the videos of one list (up to 500,
// in list order, with their lengths), reported as progress while they go on; and the play-queue
// entries made of those videos.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/app.h"
#include "common/json.h"
#include "common/result.h"
#include "playlist/records/entry.h"
#include "youtube/account.h"
#include "youtube/oauth/paging.h"
#include "youtube/youtube_settings.h"

namespace nuvra::youtube {

inline constexpr std::size_t kMaxLists = 200;
inline constexpr std::size_t kMaxVideos = 500;

struct YoutubeVideo {
  std::string id;
  std::string title;
  double duration = 0;  // seconds; 0 when not given
  bool operator==(const YoutubeVideo&) const = default;
};

// One authorised GET of a full address.
using ApiGet = std::function<Result<Json>(const std::string& address)>;

// With `app`'s account and cached token.
ApiGet account_get(App& app);

// Both reads page as `oauth::Paging` lets them and end with `oauth::kAbandoned` once `wanted` says
// the job is no longer wanted. A list the service hands out twice is kept once.
Result<std::vector<List>> load_youtube_lists(App& app, const ApiGet& get, const YoutubeSettings& settings,
                                             const oauth::StillWanted& wanted = {});
// "LL…" reads the liked videos; any other id a playlist.
Result<std::vector<YoutubeVideo>> load_youtube_items(App& app, const ApiGet& get, const std::string& list,
                                                     const YoutubeSettings& settings,
                                                     const oauth::StillWanted& wanted = {});

// An ISO-8601 duration as the service writes it ("PT4M13S"), in seconds; 0 for anything else.
double youtube_duration(std::string_view text);

// The related list under `key`, when it holds a non-empty string.
std::optional<List> related_list(const Json* related, const char* key, std::string title);

// One entry per video: the watch link on the site, the title, the length, source "youtube".
std::vector<Entry> youtube_entries(const std::vector<YoutubeVideo>& videos, const YoutubeSettings& settings);

// 11 characters of [A-Za-z0-9_-]: the form of a video id, the only one put into a watch link.
bool is_video_id(std::string_view id);
// One or more characters of [A-Za-z0-9_-]: the form of a list id.
bool is_list_id(std::string_view id);

}  // namespace nuvra::youtube
