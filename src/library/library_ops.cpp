/*
 * Carries out the library window's changes. Each operation changes the record and builds the view
 * in one locked section, so the view shows exactly that state, and broadcasts and requests a save
 * afterwards. Removal and activation first write the queue back into the active list, since
 * replacing the queue would otherwise lose its latest entries. When the library is unavailable
 * there is no view, and nothing is sent.
 */
#include "library/library_ops.h"

#include "library/library.h"
#include "library/library_events.h"
#include "library/library_hooks.h"
#include "library/list_helpers.h"
#include "library/queue_mirror.h"
#include "library/tree.h"
#include "platform/log.h"
#include "playlist/playlist.h"
#include "playlist/queue_events.h"

namespace nuvra {

LibraryView library_create(App& app, std::optional<std::uint64_t> parent, const std::string& name) {
  auto view = app.state<Library>().edit([&](LibraryData& d) {
    const std::uint64_t before = d.id_counter;
    d.id_counter += 1;
    // The id is taken before the name is made, because a blank name falls back to it: id 8 gives
    // "Lista 8".
    Node node{d.id_counter, list_name(name, d.id_counter), {}, {}};
    bool placed = false;
    if (!parent) {
      d.nodes.push_back(std::move(node));
      placed = true;
    } else if (auto depth = node_depth(d.nodes, *parent)) {
      // The top level is depth 1, so a parent at depth 2 gets a child at depth 3, the last level.
      if (*depth <= 2) {
        find_node(d.nodes, *parent)->children.push_back(std::move(node));
        placed = true;
      } else {
        d.id_counter = before;  // nothing was made: the id stays free
      }
    }
    // A missing parent keeps the raised counter, so that id is never handed out.
    if (!placed) log::info(kLibraryLog, "nie zakładam listy: brak rodzica albo koniec poziomów");
    return view_of(d);
  });
  return emit_library_changed_and_save(app, std::move(view));
}

LibraryView library_rename(App& app, std::uint64_t id, const std::string& name) {
  auto view = app.state<Library>().edit([&](LibraryData& d) {
    // An unknown id changes nothing, yet the view is still broadcast and a save requested.
    if (Node* node = find_node(d.nodes, id)) {
      node->name = list_name(name, id);
      for (auto& f : d.favorites)
        if (f.source == FavoriteSource::Local && parse_list_id(f.id) == id) f.title = node->name;
    }
    return view_of(d);
  });
  return emit_library_changed_and_save(app, std::move(view));
}

LibraryView library_remove(App& app, std::uint64_t id) {
  auto& library = app.state<Library>();
  auto& playlist = app.state<Playlist>();
  const auto before = library.active_id();
  store_queue_in_active_list(app);
  auto view = library.edit([&](LibraryData& d) {
    if (remove_node(d.nodes, id)) {
      // These steps need this order: pruning looks lists up in the reduced tree, and the active id
      // is looked up too, since the active list may have been a sublist of the removed one. The
      // default list comes last, as creating it sets the active id again.
      prune_list_favorites(d.favorites, d.nodes);
      if (d.active && !find_node(d.nodes, *d.active)) d.active.reset();
      ensure_default_list(d, {});
    }
    return view_of(d);
  });
  if (!view) return emit_library_changed_and_save(app, std::nullopt);
  const auto now = library.active_id();
  // If list 5 was active and went while others remain, no list is active and the queue is emptied.
  // If it was the last one, the new default list is active and the queue takes its entries.
  // Removing an unrelated list leaves both ids equal and the queue alone.
  if (!now && before) {
    playlist.replace({}, std::nullopt);
    emit_playlist_changed(app);
  } else if (now && now != before) {
    auto entries = library
                       .edit([&](LibraryData& d) {
                         // The lock was released in between, so the list is looked up again and
                         // may be gone.
                         const Node* n = find_node(d.nodes, *now);
                         return n ? n->entries : std::vector<Entry>{};
                       })
                       .value_or(std::vector<Entry>{});
    playlist.replace(std::move(entries), std::nullopt);
    emit_playlist_changed(app);
  }
  return emit_library_changed_and_save(app, std::move(view));
}

LibraryView library_activate(App& app, std::uint64_t id) {
  auto& library = app.state<Library>();
  store_queue_in_active_list(app);
  std::optional<std::vector<Entry>> entries;
  auto view = library.edit([&](LibraryData& d) {
    if (const Node* n = find_node(d.nodes, id)) {
      // Stays unset for an unknown id, which leaves the queue and the active list as they were.
      entries = n->entries;
      d.active = id;
    }
    return view_of(d);
  });
  if (!view) return library.view();
  if (entries) {
    // The queue is replaced first, so the event and the caption fix that follow concern the new
    // entries.
    app.state<Playlist>().replace(std::move(*entries), std::nullopt);
    clear_loaded_marks(app);
    emit_playlist_changed(app);
    start_caption_fix(app);
  }
  broadcast_library_view(app, *view);
  request_save(app);
  return std::move(*view);
}

LibraryView library_set_favorite(App& app, Favorite favorite, bool enabled) {
  auto view = app.state<Library>().edit([&](LibraryData& d) {
    apply_favorite(d, std::move(favorite), enabled);
    return view_of(d);
  });
  return emit_library_changed_and_save(app, std::move(view));
}

}  // namespace nuvra
