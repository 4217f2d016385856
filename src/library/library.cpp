/*
 * Keeps the tree, the favourites and the active id in one guarded record and applies the rules for
 * changing them. The free functions expect a record that is already locked, so several can run in
 * one locked section; the methods take the lock and call them. Readers return copies, and stored
 * data passes through the same favourite rule as later changes.
 */
#include "library/library.h"

#include <algorithm>

#include "library/list_helpers.h"
#include "library/tree.h"
#include "tags/files/text.h"

namespace nuvra {

// Normalising comes before the search, so two spellings of one list id meet in a single favourite.
// Removal skips the checks and compares the id as given, so a favourite can still be removed after
// its list is gone.
void apply_favorite(LibraryData& data, Favorite f, bool enabled) {
  if (enabled) {
    if (trim_unicode(f.id).empty()) return;
    if (f.source == FavoriteSource::Local) {
      auto id = parse_list_id(f.id);
      if (!id) return;
      const Node* node = find_node(data.nodes, *id);
      if (!node) return;
      f.id = std::to_string(*id);
      f.title = node->name;
    }
    // Of three radio items with one web address, that one is kept; with none left the favourite is
    // refused.
    if (f.source == FavoriteSource::Radio) {
      if (!f.items) return;
      keep_web_items(*f.items);
      if (f.items->empty()) return;
    } else {
      f.items.reset();
    }
  }
  auto same = std::find_if(data.favorites.begin(), data.favorites.end(), [&](const Favorite& g) {
    return g.source == f.source && g.id == f.id;
  });
  if (same != data.favorites.end()) {
    if (enabled)
      *same = std::move(f);
    else
      data.favorites.erase(same);
  } else if (enabled) {
    data.favorites.push_back(std::move(f));
  }
}

void ensure_default_list(LibraryData& data, std::vector<Entry> entries) {
  if (!data.nodes.empty()) return;
  // Raised before use: a counter of 7 gives the list id 8 and stays at 8.
  data.id_counter += 1;
  data.nodes.push_back(Node{data.id_counter, "default", std::move(entries), {}});
  data.active = data.id_counter;
}

LibraryView view_of(const LibraryData& data) {
  return LibraryView{build_node_views(data.nodes), data.favorites, data.active};
}

LibraryView Library::view() const {
  return data_.with([](LibraryData& d) { return view_of(d); }).value_or(LibraryView{});
}

std::optional<std::uint64_t> Library::active_id() const {
  // The lock's result wraps the optional in another one; value_or folds "unavailable" and "no
  // active list" into the same empty answer.
  return data_.with([](LibraryData& d) { return d.active; }).value_or(std::nullopt);
}

std::optional<std::string> Library::active_name() const {
  return data_
      .with([](LibraryData& d) -> std::optional<std::string> {
        if (!d.active) return std::nullopt;
        const Node* n = find_node(d.nodes, *d.active);
        if (!n) return std::nullopt;
        return n->name;
      })
      .value_or(std::nullopt);
}

void Library::store_playlist(std::vector<Entry> entries) {
  data_.with([&](LibraryData& d) {
    if (!d.active) return;
    if (Node* n = find_node(d.nodes, *d.active)) n->entries = std::move(entries);
  });
}

void Library::clear_active() {
  data_.with([](LibraryData& d) { d.active.reset(); });
}

void Library::set_favorite(Favorite favorite, bool enabled) {
  data_.with([&](LibraryData& d) { apply_favorite(d, std::move(favorite), enabled); });
}

void Library::ensure_default_list(std::vector<Entry> entries) {
  // The qualified name is needed: a plain one would find this member, which takes no record.
  data_.with([&](LibraryData& d) { nuvra::ensure_default_list(d, std::move(entries)); });
}

void Library::restore(std::vector<Node> nodes, std::optional<std::uint64_t> active,
                      std::vector<Favorite> favorites, std::vector<Entry> queue_entries) {
  data_.with([&](LibraryData& d) {
    // The counter and the active id are worked out from `nodes`, so both come before it is moved
    // away. With 9 as the largest stored id, the next list gets 10.
    d.id_counter = max_node_id(nodes);
    d.active = (active && find_node(nodes, *active)) ? active : std::nullopt;
    d.nodes = std::move(nodes);
    nuvra::ensure_default_list(d, std::move(queue_entries));
    // Favourites come after the tree, because a local one is looked up in it and dropped when its
    // list is missing.
    d.favorites.clear();
    for (auto& f : favorites) apply_favorite(d, std::move(f), true);
  });
}

std::optional<LibraryData> Library::contents() const {
  return data_.with([](LibraryData& d) { return d; });
}

}  // namespace nuvra
