#pragma once
// The user's lists: a tree at most three levels deep, the favourites, the active list that the
// play queue mirrors, and the counter for new list ids. One lock over the whole record; once a
// locked section ended abnormally the library is unavailable for the rest of the run (readers get
// the empty view, writers change nothing).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/library_view.h"
#include "library/records/favorite.h"
#include "library/records/node.h"
#include "playlist/guarded.h"

namespace nuvra {

struct LibraryData {
  std::optional<std::uint64_t> active;
  std::vector<Node> nodes;
  std::vector<Favorite> favorites;
  std::uint64_t id_counter = 0;  // the largest id handed out; a new list takes counter + 1
};

// The favourite rule on the locked record: with `enabled` the favourite is checked and normalised
// ("local" ids to plain decimal with the list's name as title, "radio" items to web addresses,
// items dropped elsewhere) and added or replaced in place; without it the favourite with the same
// source and byte-equal id is removed. A favourite that fails a check changes nothing.
void apply_favorite(LibraryData& data, Favorite favorite, bool enabled);

// Creates the list "default" (next id, the given entries, active) when the tree is empty.
void ensure_default_list(LibraryData& data, std::vector<Entry> entries);

LibraryView view_of(const LibraryData& data);

class Library {
 public:
  // The empty view when unavailable.
  LibraryView view() const;
  std::optional<std::uint64_t> active_id() const;
  std::optional<std::string> active_name() const;
  // The active list takes the entries; without an active list they are discarded.
  void store_playlist(std::vector<Entry> entries);
  // The queue mirrors no list from now on; no broadcast, no save.
  void clear_active();
  void set_favorite(Favorite favorite, bool enabled);
  void ensure_default_list(std::vector<Entry> entries);

  // The start-up restore from the state file: the counter from the largest stored id, the stored
  // active id when it names a stored list, the tree, the default list for an empty tree (holding
  // the stored queue), then every stored favourite through the favourite rule.
  void restore(std::vector<Node> nodes, std::optional<std::uint64_t> active,
               std::vector<Favorite> favorites, std::vector<Entry> queue_entries);

  // A full copy for the state save; none when unavailable, so that the save does not write an
  // empty library over the user's lists.
  std::optional<LibraryData> contents() const;

  // Runs f on the locked record; none when unavailable.
  template <class F>
  auto edit(F&& f) {
    return data_.with(std::forward<F>(f));
  }

 private:
  mutable Guarded<LibraryData> data_;
};

}  // namespace nuvra
