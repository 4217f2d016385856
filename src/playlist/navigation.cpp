/*
 * Passes the result of one Playlist operation straight to an emitter. The operation changes the
 * queue and copies the snapshot under the lock; the emitter runs once the lock is free, which
 * matters because it may read the queue again and the mutex is not recursive.
 */
#include "playlist/navigation.h"

#include "playlist/playlist.h"
#include "playlist/queue_events.h"

namespace nuvra {

PlaylistSnapshot playlist_next(App& app, PlaybackModes modes) {
  return emit_playlist_move(app, app.state<Playlist>().advance(+1, modes.shuffle, modes.repeat));
}

PlaylistSnapshot playlist_previous(App& app, PlaybackModes modes) {
  return emit_playlist_move(app, app.state<Playlist>().advance(-1, modes.shuffle, modes.repeat));
}

PlaylistSnapshot playlist_select(App& app, std::size_t index) {
  return emit_playlist_move(app, app.state<Playlist>().select(index));
}

PlaylistSnapshot playlist_remove(App& app, std::size_t index) {
  return emit_playlist_changed_and_save(app, app.state<Playlist>().remove(index));
}

PlaylistSnapshot playlist_clear(App& app) {
  return emit_playlist_changed_and_save(app, app.state<Playlist>().clear());
}

}  // namespace nuvra
