/*
 * Sends library views to the windows and, after a command, asks for a save.
 */
#include "library/library_events.h"

#include "library/library.h"
#include "playlist/queue_events.h"

namespace nuvra {

void broadcast_library_view(App& app, const LibraryView& view) {
  broadcast_logged(app, "library:changed", to_json(view), "nie mogę rozgłosić zmiany zbioru list: ",
            kLibraryLog);
}

void emit_library_changed(App& app) { broadcast_library_view(app, app.state<Library>().view()); }

LibraryView emit_library_changed_and_save(App& app, std::optional<LibraryView> view) {
  if (!view) return app.state<Library>().view();
  broadcast_library_view(app, *view);
  request_save(app);
  // The view was only lent to the broadcast; a dereferenced optional needs the explicit move to
  // avoid a copy.
  return std::move(*view);
}

}  // namespace nuvra
