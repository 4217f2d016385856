/*
 * Writes the play queue's entries back into the active library list, from a snapshot moved across.
 */
#include "library/queue_mirror.h"

#include "library/library.h"
#include "playlist/playlist.h"

namespace nuvra {

void store_queue_in_active_list(App& app) {
  auto queue = app.state<Playlist>().try_snapshot();
  if (!queue) return;
  app.state<Library>().store_playlist(std::move(queue->entries));
}

}  // namespace nuvra
