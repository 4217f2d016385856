#pragma once
// A stored list of the library tree and the summary of it that the windows see.
#include <cstdint>
#include <string>
#include <vector>

#include "app/core/decode.h"
#include "common/json.h"
#include "common/result.h"
#include "playlist/records/entry.h"

namespace nuvra {

struct Node {
  std::uint64_t id = 0;   // unique in the whole tree
  std::string name;
  std::vector<Entry> entries;
  std::vector<Node> children;

  bool operator==(const Node&) const = default;
};

struct NodeView {
  std::uint64_t id = 0;
  std::string name;
  std::uint64_t songs = 0;  // the list's own entries; sublists are not counted
  std::vector<NodeView> children;

  bool operator==(const NodeView&) const = default;
};

// The program never makes a tree deeper than three levels; a stored tree nested far deeper than
// that is damaged or hostile, and reading it would recurse without bound, so it is refused.
constexpr int kMaxStoredNodeDepth = 64;

// {"id", "name", "entries", "children"}; the state file form.
Json to_json(const Node& n);
Json to_json(const std::vector<Node>& nodes);
// {"id", "name", "songs", "children"}.
Json to_json(const NodeView& v);

// `id` and `name` required, `entries` and `children` empty when missing; also the array form.
template <>
struct JsonDecode<Node> {
  static Result<Node> decode(const Json& v);
};

}  // namespace nuvra
