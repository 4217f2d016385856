/*
 * Binds the queue's command names to handlers that read their arguments, act on the queue and
 * answer with a snapshot as JSON. A missing argument or shared object ends a handler early with
 * that error, before anything is changed. Moving and index commands share one helper each, while
 * cutting goes through a port to another feature.
 */
#include "playlist/commands.h"

#include "playlist/add_files.h"
#include "playlist/clip_cutter.h"
#include "playlist/navigation.h"
#include "playlist/playlist.h"
#include "settings/settings.h"

namespace nuvra {

namespace {

Answer move_command(Call& c, int step) {
  // Both objects are checked first, so an error here means that the queue has not moved.
  auto playlist = c.shared<Playlist>("playlist");
  if (!playlist) return playlist.take_error();
  auto settings = c.shared<Settings>("settings");
  if (!settings) return settings.take_error();
  // Read before the queue lock; a change during the move counts from the next one.
  PlaybackModes modes{(*settings)->shuffle.load(), (*settings)->repeat.load()};
  return to_json(step > 0 ? playlist_next(c.app, modes) : playlist_previous(c.app, modes));
}

// Op is called with the app and the index, and its result must convert to JSON.
template <class Op>
Answer index_command(Call& c, Op op) {
  auto index = c.arg<std::uint64_t>("index");
  if (!index) return index.take_error();
  auto playlist = c.shared<Playlist>("playlist");
  if (!playlist) return playlist.take_error();
  // An index beyond the address range names no entry, like any index at or past the end.
  const std::size_t i = *index > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(*index);
  return to_json(op(c.app, i));
}

}  // namespace

void register_playlist_commands(CommandTable& table) {
  table.add("playlist_view", [](Call& c) -> Answer {
    auto playlist = c.shared<Playlist>("playlist");
    if (!playlist) return playlist.take_error();
    return to_json((*playlist)->snapshot());
  });
  table.add("playlist_next", [](Call& c) { return move_command(c, +1); });
  table.add("playlist_previous", [](Call& c) { return move_command(c, -1); });
  table.add("playlist_select", [](Call& c) { return index_command(c, playlist_select); });
  table.add("playlist_remove", [](Call& c) { return index_command(c, playlist_remove); });
  table.add("playlist_clear", [](Call& c) -> Answer {
    // Looked up only for its error; the clearing itself works through the app.
    auto playlist = c.shared<Playlist>("playlist");
    if (!playlist) return playlist.take_error();
    return to_json(playlist_clear(c.app));
  });
  table.add(
      "playlist_add",
      [](Call& c) -> Answer {
        auto paths = c.arg<std::vector<std::string>>("paths");
        if (!paths) return paths.take_error();
        auto playlist = c.shared<Playlist>("playlist");
        if (!playlist) return playlist.take_error();
        return to_json(playlist_add_job(c.app, std::move(*paths)));
      },
      // The window gets the queue as it is now rather than an error.
      {.on_abort = [](App& app) { return to_json(app.state<Playlist>().snapshot()); }});
  // The times, in seconds, go to the cutter as received. Until a feature provides one, the port's
  // default answers with its "not registered" error.
  table.add("playlist_cut", [](Call& c) -> Answer {
    auto start = c.arg<double>("start");
    if (!start) return start.take_error();
    auto end = c.arg<double>("end");
    if (!end) return end.take_error();
    auto snapshot = c.app.port<ClipCutter>().cut(c.app, *start, *end);
    if (!snapshot) return snapshot.take_error();
    return to_json(*snapshot);
  });
}

}  // namespace nuvra
