#pragma once
// The searches of the five catalogues. Each takes the trimmed search text and answers the items
// (stations playable, everything else containers) or the catalogue client's error text. The
// mapping of each reply is its own function, so a recorded reply can be mapped without a server.
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "sources/catalogue_settings.h"
#include "sources/source_item.h"
#include "sources/web_address.h"

namespace nuvra::sources {

using Items = std::vector<SourceItem>;

// At most this many results per search.
inline constexpr std::size_t kSearchResults = 30;

QueryPairs radio_query(std::string_view text);
Items radio_items(const Json& reply);
Result<Items> search_radio(std::string_view text, const CatalogueSettings& settings);

Items audius_playlist_items(const Json& reply);
Result<Items> search_audius(std::string_view text, const CatalogueSettings& settings);

Items jamendo_album_items(const Json& reply);
// "no-key" before any request when the key is blank.
Result<Items> search_jamendo(std::string_view text, std::string_view key, const CatalogueSettings& settings);

std::string archive_expression(std::string_view text);
Items archive_doc_items(const Json& reply);
Result<Items> search_archive(std::string_view text, const CatalogueSettings& settings);

Items podcast_items(const Json& reply);
// An empty text answers [] without a request.
Result<Items> search_podcasts(std::string_view text, const CatalogueSettings& settings);

// Trims the query and dispatches on the source ("nieznany serwis: {source}" for any other).
Result<Items> source_search(std::string_view source, std::string_view query, std::string_view key,
                            const CatalogueSettings& settings);

// A text that is at least 4 bytes long and begins with "http".
bool begins_with_http(std::string_view text);

}  // namespace nuvra::sources
