#include "library/install.h"

#include <memory>

#include "library/commands.h"
#include "library/library.h"
#include "library/library_events.h"
#include "library/library_hooks.h"
#include "playlist/playlist.h"
#include "state/state_store.h"

namespace nuvra {
namespace {

// The active list takes the queue; an unreadable queue writes nothing.
void store_queue(App& app) {
  Playlist* pl = app.try_state<Playlist>();
  Library* lib = app.try_state<Library>();
  if (!pl || !lib) return;
  if (auto queue = pl->try_snapshot()) lib->store_playlist(std::move(queue->entries));
}

}  // namespace

StatePart library_state_part(App& app) {
  StatePart part;
  part.on_request = [&app] { store_queue(app); };
  // The active list must hold the queue before the library is read; a library that cannot be
  // read keeps the stored lists.
  part.save = [&app](Persisted& p) {
    store_queue(app);
    Library* lib = app.try_state<Library>();
    if (!lib) return;
    auto data = lib->contents();
    if (!data) return;
    p.library = std::move(data->nodes);
    p.favorites = std::move(data->favorites);
    p.active = data->active;
  };
  // The tree, the active id, the id counter, the default list (holding the stored queue when the
  // tree is empty) and the favourites, each through the library's own rules.
  part.restore = [&app](const Persisted& p) {
    if (Library* lib = app.try_state<Library>()) lib->restore(p.library, p.active, p.favorites, p.entries);
  };
  part.announce = [&app] {
    if (app.try_state<Playlist>()) start_caption_fix(app);
    if (app.try_state<Library>()) emit_library_changed(app);
  };
  return part;
}

Result<void> install_library(Install& in) {
  in.app.manage(std::make_shared<Library>());
  register_library_commands(in.commands);
  add_state_part(in.app, library_state_part(in.app));
  return {};
}

}  // namespace nuvra
