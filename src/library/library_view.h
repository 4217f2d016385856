#pragma once
// What every library command answers and `library:changed` carries.
#include <cstdint>
#include <optional>
#include <vector>

#include "common/json.h"
#include "library/records/favorite.h"
#include "library/records/node.h"

namespace nuvra {

struct LibraryView {
  std::vector<NodeView> nodes;
  std::vector<Favorite> favorites;
  std::optional<std::uint64_t> active;

  bool operator==(const LibraryView&) const = default;
};

// {"nodes", "favorites", "active" (null when none)}.
Json to_json(const LibraryView& v);

}  // namespace nuvra
