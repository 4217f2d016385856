#include "playlist/install.h"

#include <cstdint>
#include <filesystem>
#include <memory>

#include "app/deep_links.h"
#include "playlist/add_files.h"
#include "playlist/commands.h"
#include "playlist/held_play.h"
#include "playlist/playlist.h"
#include "playlist/probe/install_file_prober.h"
#include "state/state_store.h"

namespace nuvra {

StatePart playlist_state_part(App& app) {
  StatePart part;
  // A queue that cannot be read keeps the stored one.
  part.save = [&app](Persisted& p) {
    Playlist* pl = app.try_state<Playlist>();
    if (!pl) return;
    auto snap = pl->try_snapshot();
    if (!snap) return;
    p.entries = std::move(snap->entries);
    p.current.reset();
    if (snap->current) p.current = *snap->current;
  };
  // The index survives only when it is below the number of entries.
  part.restore = [&app](const Persisted& p) {
    Playlist* pl = app.try_state<Playlist>();
    if (!pl) return;
    std::optional<std::size_t> index;
    // An index beyond size_t cannot be below the number of entries: no current entry.
    if (p.current && *p.current <= SIZE_MAX) index = static_cast<std::size_t>(*p.current);
    pl->replace(p.entries, index);
  };
  return part;
}

Result<void> install_playlist(Install& in) {
  in.app.manage(std::make_shared<Playlist>());
  in.app.manage(std::make_shared<HeldPlay>());
  register_playlist_commands(in.commands);
  add_state_part(in.app, playlist_state_part(in.app));
  install_file_prober(in.app);
  in.app.provide(PathAdding{[](App& app, std::vector<std::string> files) {
    std::vector<std::filesystem::path> paths(files.begin(), files.end());
    add_paths(app, paths);
  }});
  return {};
}

}  // namespace nuvra
