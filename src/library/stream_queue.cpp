#include "library/stream_queue.h"

#include "library/library.h"
#include "library/library_events.h"
#include "library/library_hooks.h"
#include "library/list_helpers.h"
#include "library/queue_mirror.h"
#include "playlist/playlist.h"
#include "playlist/queue_events.h"

namespace nuvra {

std::size_t replace_playlist_with_streams(App& app, std::vector<RemoteTrack> items,
                                          std::optional<std::string> name) {
  std::vector<Entry> entries = remote_tracks_to_entries(std::move(items));
  const std::size_t count = entries.size();
  auto& playlist = app.state<Playlist>();
  auto& library = app.state<Library>();
  // The old queue goes into the list it mirrored before the library forgets that list, and only
  // then come the streams, so they are never written into a library list.
  store_queue_in_active_list(app);
  library.clear_active();
  playlist.replace(std::move(entries), std::nullopt);
  playlist.set_name(std::move(name));
  clear_loaded_marks(app);
  emit_playlist_changed(app);
  emit_library_changed(app);
  request_save(app);
  return count;
}

}  // namespace nuvra
