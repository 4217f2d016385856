/*
 * Writes a library view as JSON, with all three keys present even when there are no lists or
 * favourites.
 */
#include "library/library_view.h"

namespace nuvra {

Json to_json(const LibraryView& v) {
  Json nodes = Json::array();
  for (const auto& n : v.nodes) nodes.push_back(to_json(n));
  Json j = Json::object();
  j["nodes"] = std::move(nodes);
  j["favorites"] = to_json(v.favorites);
  j["active"] = v.active ? Json(*v.active) : Json(nullptr);
  return j;
}

}  // namespace nuvra
