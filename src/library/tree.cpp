/*
 * Finds, measures, removes and summarises lists by recursion over the tree, each call handling one
 * level of siblings. Results that point into the tree stay usable only while the vectors holding
 * the lists are unchanged.
 */
#include "library/tree.h"

#include <algorithm>

namespace nuvra {

const Node* find_node(const std::vector<Node>& nodes, std::uint64_t id) {
  for (const auto& n : nodes) {
    if (n.id == id) return &n;
    if (const Node* found = find_node(n.children, id)) return found;
  }
  return nullptr;
}

Node* find_node(std::vector<Node>& nodes, std::uint64_t id) {
  // Casting const away is sound because the caller's tree is itself mutable; the search is thus
  // written once.
  return const_cast<Node*>(find_node(static_cast<const std::vector<Node>&>(nodes), id));
}

std::optional<int> node_depth(const std::vector<Node>& nodes, std::uint64_t id, int depth) {
  for (const auto& n : nodes) {
    if (n.id == id) return depth;
    if (auto d = node_depth(n.children, id, depth + 1)) return d;
  }
  return std::nullopt;
}

std::uint64_t max_node_id(const std::vector<Node>& nodes) {
  std::uint64_t best = 0;
  for (const auto& n : nodes) best = std::max({best, n.id, max_node_id(n.children)});
  return best;
}

bool remove_node(std::vector<Node>& nodes, std::uint64_t id) {
  // Searches this whole level before any sublist. Erasing shifts the later siblings, so pointers
  // to them from find_node no longer hold.
  auto it = std::find_if(nodes.begin(), nodes.end(), [id](const Node& n) { return n.id == id; });
  if (it != nodes.end()) {
    nodes.erase(it);
    return true;
  }
  for (auto& n : nodes)
    if (remove_node(n.children, id)) return true;
  return false;
}

std::vector<NodeView> build_node_views(const std::vector<Node>& nodes) {
  std::vector<NodeView> out;
  out.reserve(nodes.size());
  for (const auto& n : nodes)
    out.push_back(NodeView{n.id, n.name, n.entries.size(), build_node_views(n.children)});
  return out;
}

}  // namespace nuvra
