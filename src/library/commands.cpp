/*
 * Binds command names to the library functions that carry them out. Handlers read their arguments
 * first, then look up the shared objects, and return the first error before anything is changed.
 * The changing operations are handed the app and fetch the objects from it themselves, so the
 * lookups here serve to turn a missing object into an error answer.
 */
#include "library/commands.h"

#include "library/library.h"
#include "library/library_ops.h"
#include "library/stream_queue.h"
#include "playlist/playlist.h"

namespace nuvra {

namespace {

// A command on one list that also replaces the queue (remove, activate).
Answer list_and_queue_command(Call& c, LibraryView (*op)(App&, std::uint64_t)) {
  // The order of these checks decides which error the caller gets when several things are wrong:
  // the id first, then the library, then the playlist.
  auto id = c.arg<std::uint64_t>("id");
  if (!id) return id.take_error();
  auto library = c.shared<Library>("library");
  if (!library) return library.take_error();
  auto playlist = c.shared<Playlist>("playlist");
  if (!playlist) return playlist.take_error();
  return to_json(op(c.app, *id));
}

}  // namespace

void register_library_commands(CommandTable& table) {
  table.add("library_view", [](Call& c) -> Answer {
    auto library = c.shared<Library>("library");
    if (!library) return library.take_error();
    // An unavailable library answers the empty view here, not an error.
    return to_json((*library)->view());
  });
  table.add("library_create", [](Call& c) -> Answer {
    // Two layers: the outer result fails on a bad argument, the inner optional is empty when no
    // parent was given, which makes a top-level list.
    auto parent = c.opt<std::uint64_t>("parent");
    if (!parent) return parent.take_error();
    auto name = c.arg<std::string>("name");
    if (!name) return name.take_error();
    auto library = c.shared<Library>("library");
    if (!library) return library.take_error();
    return to_json(library_create(c.app, *parent, *name));
  });
  table.add("library_rename", [](Call& c) -> Answer {
    auto id = c.arg<std::uint64_t>("id");
    if (!id) return id.take_error();
    auto name = c.arg<std::string>("name");
    if (!name) return name.take_error();
    auto library = c.shared<Library>("library");
    if (!library) return library.take_error();
    return to_json(library_rename(c.app, *id, *name));
  });
  table.add("library_remove", [](Call& c) { return list_and_queue_command(c, library_remove); });
  table.add("library_activate", [](Call& c) { return list_and_queue_command(c, library_activate); });
  table.add("library_set_favorite", [](Call& c) -> Answer {
    auto favorite = c.arg<Favorite>("favorite");
    if (!favorite) return favorite.take_error();
    auto enabled = c.arg<bool>("enabled");
    if (!enabled) return enabled.take_error();
    auto library = c.shared<Library>("library");
    if (!library) return library.take_error();
    return to_json(library_set_favorite(c.app, std::move(*favorite), *enabled));
  });
  table.add("playlist_load_streams", [](Call& c) -> Answer {
    auto items = c.arg<std::vector<RemoteTrack>>("items");
    if (!items) return items.take_error();
    auto name = c.opt<std::string>("name");
    if (!name) return name.take_error();
    // The playlist is looked up before the library, the reverse of list_and_queue_command, so with
    // both missing its error is the one returned.
    auto playlist = c.shared<Playlist>("playlist");
    if (!playlist) return playlist.take_error();
    auto library = c.shared<Library>("library");
    if (!library) return library.take_error();
    // The answer is a bare number, not a library view, and no event is sent from this handler
    // itself.
    return Json(static_cast<std::uint64_t>(
        replace_playlist_with_streams(c.app, std::move(*items), std::move(*name))));
  });
}

}  // namespace nuvra
