/*
 * Swaps the play queue for a remote list, saving the old queue first and announcing the change
 * only after the state is set.
 */
#include "youtube/oauth/queue_list.h"

#include "library/library.h"
#include "library/library_events.h"
#include "library/queue_mirror.h"
#include "playlist/playlist.h"
#include "playlist/queue_events.h"

namespace nuvra::oauth {

void replace_queue_with_list(App& app, ServiceState& s, const std::string& list, std::vector<Entry> entries,
                             const std::function<void(App&)>& clear_other_mark) {
  // Runs while the library list is still active and the old queue still in place; later both are
  // gone.
  store_queue_in_active_list(app);
  app.state<Library>().clear_active();
  app.state<Playlist>().replace(std::move(entries), std::nullopt);
  clear_other_mark(app);
  {
    std::lock_guard lock(s.loaded_mutex);
    s.loaded = list;
  }
  emit_playlist_changed(app);
  emit_library_changed(app);
  request_save(app);
}

}  // namespace nuvra::oauth
