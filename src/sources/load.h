#pragma once
// Loading a catalogue container (an Audius playlist, a Jamendo album, an Internet Archive item, a
// podcast feed) as the list of its playable tracks, and the command body that puts them into the
// play queue.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/app.h"
#include "common/result.h"
#include "sources/search.h"

namespace nuvra::sources {

// Dispatches on the source ("audius", "jamendo", "archive", "podcasts"; any other text, "radio"
// included, is "nieznany serwis: {source}").
Result<Items> load_source(std::string_view source, std::string_view id, std::string_view key,
                          const CatalogueSettings& settings);

Items audius_track_items(const Json& reply, const std::string& host);
Result<Items> load_audius(std::string_view id, const CatalogueSettings& settings);

Items jamendo_track_items(const Json& reply);
// "no-key" for a blank key comes before the test of the id.
Result<Items> load_jamendo(std::string_view id, std::string_view key, const CatalogueSettings& settings);

// The loaded tracks replace the play queue under `name`; answers the number of queue entries.
// "ta pozycja nie ma utworów do zagrania" when the loader found none.
Result<std::size_t> source_load(App& app, std::string_view source, std::string_view id, std::string_view key,
                                std::optional<std::string> name, const CatalogueSettings& settings);

}  // namespace nuvra::sources
