#pragma once
// What a user pastes (a YouTube link or a bare id) read as a playlist or a video; pinning a
// playlist (or appending a video to the queue) with its title from the site's oEmbed endpoint;
// unpinning; and adopting a playlist that the embedded player has read.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/app.h"
#include "app/core/decode.h"
#include "common/json.h"
#include "playlist/records/entry.h"
#include "youtube/youtube_settings.h"

namespace nuvra::youtube {

struct YoutubeLink {
  enum class Kind { Playlist, Video } kind;
  std::string id;
  bool operator==(const YoutubeLink&) const = default;
};

// The id right after the first occurrence of `marker`: the run of [A-Za-z0-9_-] that follows,
// when it is at least 6 characters long.
std::optional<std::string> id_after(std::string_view text, std::string_view marker);

// "list=" (unless a generated mix, "RD…"), "v=", the short link's host + "/", "/shorts/",
// "/embed/", then a bare id of at least 11 characters ("PL", "UU" or "LL" in front: a playlist).
std::optional<YoutubeLink> parse_youtube_link(std::string_view text, const std::string& short_link);

// A video link's id (for the handoff); none for a playlist or anything else.
std::optional<std::string> youtube_video_id(const std::string& link);

// The page's title from the oEmbed endpoint, its first 80 characters; none on any failure.
std::optional<std::string> oembed_title(const std::string& page, const YoutubeSettings& settings);

Json youtube_pin(App& app, const std::string& url);
void pin_youtube_link(App& app, const YoutubeLink& link);
Json youtube_unpin(App& app, const std::string& id);

// One item of a playlist read by the player.
struct Given {
  std::string id;
  std::string title;
  double duration = 0;
};

// One entry per item whose id has the video form (others are left out), "Film {id}" for an
// untitled one.
std::vector<Entry> adopted_entries(const std::vector<Given>& tracks, const YoutubeSettings& settings);
void youtube_adopt(App& app, const std::string& list, const std::vector<Given>& tracks);

}  // namespace nuvra::youtube

namespace nuvra {
template <>
struct JsonDecode<youtube::Given> {
  static Result<youtube::Given> decode(const Json& v);
};
}  // namespace nuvra
