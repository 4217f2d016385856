#pragma once
// A podcast's RSS feed as the list of its episodes: at most the first 200 with an http(s)
// enclosure, read from at most the first 12 MiB of the feed in one streaming pass.
#include <string>
#include <string_view>

#include "sources/search.h"

namespace nuvra::sources {

inline constexpr std::size_t kFeedBytes = 12u << 20;
inline constexpr std::size_t kFeedEpisodes = 200;

// The episodes of a feed's text (UTF-8; invalid sequences are read as U+FFFD). The XML parser
// loads no DTD, expands no entity other than the predefined ones and character references, and
// never touches the network. A text holding any other reference is dropped whole, and an enclosure
// address holding one is not taken. A fault of structure before the first episode is
// "nieczytelny kanał: {cause}"; after it, every episode completed before the fault is the result.
Result<Items> parse_podcast_feed(std::string_view text);

Result<Items> load_podcast_feed(std::string_view address, const CatalogueSettings& settings);

}  // namespace nuvra::sources
