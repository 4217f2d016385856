/*
 * Checks how Node and Favorite records are read from JSON and written back. JsonDecode takes
 * either an object with named fields or an array with the fields in order, and gives an error
 * instead of a value on bad input. The tests fix which fields may be missing, the order of the
 * written keys and how deep nodes may nest.
 */
#include <gtest/gtest.h>

#include "library/records/favorite.h"
#include "library/records/node.h"

namespace nuvra {
namespace {

// An unknown key such as "x" is ignored. In the array form the position names the field: id, name,
// entries, children. A short array like [6,"Sub"] is enough, because the last two may be missing.
TEST(NodeJson, MissingListsReadEmptyAndNameIsRequired) {
  auto n = JsonDecode<Node>::decode(Json::parse(R"({"id":4,"name":"Rock","x":1})"));
  ASSERT_TRUE(n) << n.error();
  EXPECT_EQ(n->id, 4u);
  EXPECT_TRUE(n->entries.empty());
  EXPECT_TRUE(n->children.empty());
  auto a = JsonDecode<Node>::decode(Json::parse(R"([5,"Jazz",[["p","t",1]],[[6,"Sub"]]])"));
  ASSERT_TRUE(a) << a.error();
  ASSERT_EQ(a->children.size(), 1u);
  EXPECT_EQ(a->children[0].id, 6u);
  EXPECT_EQ(a->entries.size(), 1u);

  auto missing = JsonDecode<Node>::decode(Json::parse(R"({"id":4})"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "missing field `name`");
  // A negative id fails, and so does an array that lacks the name or has a fifth element, though
  // an object may carry extra keys.
  EXPECT_FALSE(JsonDecode<Node>::decode(Json::parse(R"({"id":-1,"name":"x"})")));
  EXPECT_FALSE(JsonDecode<Node>::decode(Json::parse(R"([1])")));
  EXPECT_FALSE(JsonDecode<Node>::decode(Json::parse(R"([1,"a",[],[],5])")));
}

// The whole-number duration 2 is written as 2.0.
TEST(NodeJson, WritesStateFormInKeyOrder) {
  Node n{1, "default", {Entry{"a.mp3", "A", 2, EntrySource::Local}}, {Node{2, "Sub", {}, {}}}};
  EXPECT_EQ(to_json(n).dump(),
            R"({"id":1,"name":"default","entries":[{"path":"a.mp3","title":"A","duration":2.0,)"
            R"("source":"local"}],"children":[{"id":2,"name":"Sub","entries":[],"children":[]}]})");
}

// A state file whose `children` nest without end must be refused, not read by unbounded recursion.
TEST(NodeJson, RefusesNestingFarBeyondTheTree) {
  // Builds the chain from the innermost node outwards in a loop. nested(4) gives ids 1 to 4, with
  // 1 outermost.
  auto nested = [](int depth) {
    Json leaf = Json::object();
    leaf["id"] = depth;
    leaf["name"] = "n";
    for (int d = depth - 1; d >= 1; --d) {
      Json parent = Json::object();
      parent["id"] = d;
      parent["name"] = "n";
      parent["children"] = Json::array({std::move(leaf)});
      leaf = std::move(parent);
    }
    return leaf;
  };
  EXPECT_TRUE(JsonDecode<Node>::decode(nested(4)));
  // The limit is inclusive: a chain of exactly kMaxStoredNodeDepth nodes reads, and one more is
  // refused.
  EXPECT_TRUE(JsonDecode<Node>::decode(nested(kMaxStoredNodeDepth)));
  auto deep = JsonDecode<Node>::decode(nested(kMaxStoredNodeDepth + 1));
  ASSERT_FALSE(deep);
  EXPECT_NE(deep.error().find("nested deeper"), std::string::npos);
  EXPECT_FALSE(JsonDecode<Node>::decode(nested(20000)));
}

// A source may be a word or an object with that word as key and null as value. Null items read as
// absent.
TEST(FavoriteJson, ReadsSourcesAndWritesItemsOnlyWhenPresent) {
  auto f = JsonDecode<Favorite>::decode(
      Json::parse(R"({"source":{"podcasts":null},"id":"p1","title":"Pod","items":null})"));
  ASSERT_TRUE(f) << f.error();
  EXPECT_EQ(f->source, FavoriteSource::Podcasts);
  EXPECT_FALSE(f->items);
  EXPECT_EQ(to_json(*f).dump(), R"({"source":"podcasts","id":"p1","title":"Pod"})");

  auto radio = JsonDecode<Favorite>::decode(
      Json::parse(R"(["radio","k","Stacje",[["S","","https://s/#live",0]]])"));
  ASSERT_TRUE(radio) << radio.error();
  ASSERT_TRUE(radio->items);
  EXPECT_EQ(to_json(*radio).dump(),
            R"({"source":"radio","id":"k","title":"Stacje","items":[{"title":"S","subtitle":"",)"
            R"("url":"https://s/#live","duration":0.0}]})");

  // The source word is case-sensitive, its object form takes no value but null, title is required,
  // and an id must be a string even for a local list.
  for (const char* bad : {R"({"source":"Radio","id":"k","title":"t"})",
                          R"({"source":{"radio":1},"id":"k","title":"t"})",
                          R"({"source":"radio","id":"k"})", R"(["radio","k"])",
                          R"(["radio","k","t",null,1])", R"({"source":"local","id":7,"title":"t"})"}) {
    EXPECT_FALSE(JsonDecode<Favorite>::decode(Json::parse(bad))) << bad;
  }
}

}  // namespace
}  // namespace nuvra
