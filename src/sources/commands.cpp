/*
 * Connects the catalogue functions to the command table. Both handlers read their arguments first
 * and return the first error, so a bad call costs no request; then they call into the sources code
 * and turn its result into JSON. The settings are built anew for each call.
 */
#include "sources/commands.h"

#include "library/library.h"
#include "playlist/playlist.h"
#include "sources/load.h"
#include "sources/search.h"

namespace nuvra {

void register_sources_commands(CommandTable& table) {
  // Both run on the blocking pool: a slow catalogue holds one pool thread, never the dispatcher.
  table.add("source_search", [](Call& c) -> Answer {
    auto source = c.arg<std::string>("source");
    if (!source) return source.take_error();
    auto query = c.arg<std::string>("query");
    if (!query) return query.take_error();
    // The key may be left out; it then travels as an empty text, and a source that needs one
    // refuses it itself.
    auto key = c.opt<std::string>("key");
    if (!key) return key.take_error();
    auto items = sources::source_search(*source, *query, key->value_or(""), sources::catalogue_settings());
    if (!items) return items.take_error();
    return sources::to_json(*items);
  }, {.abort_prefix = "szukanie zostało przerwane: ", .mode = RunMode::Pool});
  table.add("source_load", [](Call& c) -> Answer {
    auto source = c.arg<std::string>("source");
    if (!source) return source.take_error();
    auto id = c.arg<std::string>("id");
    if (!id) return id.take_error();
    auto key = c.opt<std::string>("key");
    if (!key) return key.take_error();
    auto name = c.opt<std::string>("name");
    if (!name) return name.take_error();
    // Playlist and library are asked for before the download, so the command ends early if either
    // cannot be had.
    auto playlist = c.shared<Playlist>("playlist");
    if (!playlist) return playlist.take_error();
    auto library = c.shared<Library>("library");
    if (!library) return library.take_error();
    auto count = sources::source_load(c.app, *source, *id, key->value_or(""), std::move(*name),
                                      sources::catalogue_settings());
    if (!count) return count.take_error();
    // The answer is the number of queue entries.
    return Json(static_cast<std::uint64_t>(*count));
  }, {.abort_prefix = "pobieranie zostało przerwane: ", .mode = RunMode::Pool});
}

}  // namespace nuvra
