/*
 * Writes the library tree as JSON and reads it back. Reading is recursive: decode_node builds the
 * fields of one list, and its children field calls decode_node again for each sublist with the
 * depth one greater. The first error anywhere ends the whole read.
 */
#include "library/records/node.h"

namespace nuvra {

namespace {

Result<Node> decode_node(const Json& v, int depth);

// The `children` field, read with the depth of the lists it holds.
RecordField children_field(std::vector<Node>& out, int depth) {
  // The field keeps a reference to the vector, so the Node it belongs to must outlive the
  // decoding.
  return RecordField{"children", true, [&out, depth](const Json* c) -> Result<void> {
                       out.clear();
                       // A missing field leaves the list empty instead of failing.
                       if (!c) return {};
                       if (!c->is_array())
                         return fail("invalid type: " + describe_json(*c) + ", expected a sequence");
                       // Depth counts from 1 at the list being decoded, so a list at level 64
                       // passes 65 here: it may carry an empty array, but one child is refused
                       // before any recursion into it.
                       if (!c->empty() && depth > kMaxStoredNodeDepth)
                         return fail("lists nested deeper than " +
                                     std::to_string(kMaxStoredNodeDepth) + " levels");
                       for (const auto& child : *c) {
                         auto r = decode_node(child, depth);
                         if (!r) return r.take_error();
                         out.push_back(std::move(*r));
                       }
                       return {};
                     }};
}

RecordField entries_field(std::vector<Entry>& out) {
  return RecordField{"entries", true, [&out](const Json* e) -> Result<void> {
                       out.clear();
                       if (!e) return {};
                       auto r = JsonDecode<std::vector<Entry>>::decode(*e);
                       if (!r) return r.take_error();
                       // Assigned only after the whole array has decoded, so a bad entry leaves
                       // nothing half filled.
                       out = std::move(*r);
                       return {};
                     }};
}

Result<Node> decode_node(const Json& v, int depth) {
  Node n;
  std::vector<RecordField> fields{
      required_field("id", n.id),
      required_field("name", n.name),
      entries_field(n.entries),
      children_field(n.children, depth + 1),
  };
  if (auto r = decode_record(v, "struct Node", fields); !r) return r.take_error();
  return n;
}

}  // namespace

Json to_json(const Node& n) {
  Json entries = Json::array();
  for (const auto& e : n.entries) entries.push_back(to_json(e));
  Json j = Json::object();
  j.get_ref<Json::object_t&>().reserve(4);  // no copy of the entries when the object grows
  j["id"] = n.id;
  j["name"] = n.name;
  j["entries"] = std::move(entries);
  j["children"] = to_json(n.children);
  return j;
}

Json to_json(const std::vector<Node>& nodes) {
  Json a = Json::array();
  for (const auto& n : nodes) a.push_back(to_json(n));
  return a;
}

Json to_json(const NodeView& v) {
  Json children = Json::array();
  for (const auto& c : v.children) children.push_back(to_json(c));
  Json j = Json::object();
  j["id"] = v.id;
  j["name"] = v.name;
  j["songs"] = v.songs;
  j["children"] = std::move(children);
  return j;
}

// Each top-level list starts at level 1, so the limit applies to every branch separately.
Result<Node> JsonDecode<Node>::decode(const Json& v) { return decode_node(v, 1); }

}  // namespace nuvra
