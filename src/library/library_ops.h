#pragma once
// The changes of the library window's commands. Each answers the library view; none fails.
// Removal and activation also replace the play queue, which mirrors the active list.
#include <cstdint>
#include <optional>
#include <string>

#include "app/core/app.h"
#include "library/library_view.h"
#include "library/records/favorite.h"

namespace nuvra {

// A new list under `parent` (none: top level). Refused, with the counter set back, under a list at
// depth 3; refused, with that id used up, under a missing parent.
LibraryView library_create(App& app, std::optional<std::uint64_t> parent, const std::string& name);
// The list's name and the titles of its "local" favourites.
LibraryView library_rename(App& app, std::uint64_t id, const std::string& name);
// The list goes with its sublists and their favourites; the queue follows the active list.
LibraryView library_remove(App& app, std::uint64_t id);
// The list becomes active and the queue takes its entries.
LibraryView library_activate(App& app, std::uint64_t id);
LibraryView library_set_favorite(App& app, Favorite favorite, bool enabled);

}  // namespace nuvra
