#pragma once
// Walks over the tree of lists. The caller holds the library lock. Every walk is depth first in
// pre-order: a list, then its children, then its next sibling.
#include <cstdint>
#include <optional>
#include <vector>

#include "library/records/node.h"

namespace nuvra {

Node* find_node(std::vector<Node>& nodes, std::uint64_t id);
const Node* find_node(const std::vector<Node>& nodes, std::uint64_t id);

// The depth of the list with the id (`depth` is that of the given level, 1 for the top), or none.
std::optional<int> node_depth(const std::vector<Node>& nodes, std::uint64_t id, int depth = 1);

// The largest id anywhere in the tree; 0 for an empty tree.
std::uint64_t max_node_id(const std::vector<Node>& nodes);

// Takes the list with the id out of the tree with all its sublists; whether one was removed.
bool remove_node(std::vector<Node>& nodes, std::uint64_t id);

// The summaries the windows see: same order and shape, `songs` the count of each list's own entries.
std::vector<NodeView> build_node_views(const std::vector<Node>& nodes);

}  // namespace nuvra
