/*
 * Pins the exact compact JSON that to_json writes for a LibraryView: nested nodes carry a song
 * count instead of entries, a favourite without items leaves the key out, and an unset active is
 * null.
 */
#include <gtest/gtest.h>

#include "library/library_view.h"

namespace nuvra {
namespace {

TEST(LibraryViewJson, CompactForm) {
  LibraryView v;
  v.nodes.push_back(NodeView{1, "default", 250, {NodeView{2, "a", 0, {}}}});
  v.favorites.push_back(Favorite{FavoriteSource::Local, "1", "default", std::nullopt});
  v.active = 1;
  EXPECT_EQ(to_json(v).dump(),
            R"({"nodes":[{"id":1,"name":"default","songs":250,"children":[{"id":2,"name":"a",)"
            R"("songs":0,"children":[]}]}],"favorites":[{"source":"local","id":"1","title":"default"}],)"
            R"("active":1})");
  EXPECT_TRUE(to_json(LibraryView{})["active"].is_null());
}

}  // namespace
}  // namespace nuvra
