/*
 * Checks the list tree functions, the helpers that read ids, names and remote tracks, and the
 * rules Library applies to favourites and restored data. The first tests call free functions on
 * values built in memory. The fixture tests go through restore and set_favorite and read the
 * outcome back through view, so they check what is stored, not what was passed in.
 */
#include <gtest/gtest.h>

#include "library/list_helpers.h"
#include "library/tree.h"
#include "library_fixture.h"

namespace nuvra {
namespace {

using testing::list;
using testing::LibraryTest;

std::vector<Node> sample_tree() {
  // 1 ─ 2 ─ 3
  //   └ 4
  // 5
  return {list(1, "a", 0, {list(2, "b", 0, {list(3, "c")}), list(4, "d")}), list(5, "e")};
}

// Depth counts from 1 at a root, so node 3 under 2 under 1 gives 3. An unknown id gives no depth
// at all, and an empty tree has 0 as its largest id.
TEST(Tree, WalksInPreOrderAndReportsDepth) {
  auto tree = sample_tree();
  EXPECT_EQ(find_node(tree, 3)->name, "c");
  EXPECT_EQ(find_node(tree, 9), nullptr);
  EXPECT_EQ(node_depth(tree, 1), 1);
  EXPECT_EQ(node_depth(tree, 3), 3);
  EXPECT_EQ(node_depth(tree, 4), 2);
  EXPECT_FALSE(node_depth(tree, 9));
  EXPECT_EQ(max_node_id(tree), 5u);
  EXPECT_EQ(max_node_id({}), 0u);
  // The result tells whether the id was found, so a second removal of 2 gives false. Its sibling 4
  // must survive the first.
  EXPECT_TRUE(remove_node(tree, 2));
  EXPECT_EQ(find_node(tree, 3), nullptr);  // went with its parent
  EXPECT_NE(find_node(tree, 4), nullptr);
  EXPECT_FALSE(remove_node(tree, 2));
}

// A parent's count leaves out what its children hold: list 4 shows 0 although its child 5 has five
// entries.
TEST(Tree, ViewsCountOwnEntriesOnly) {
  auto views = build_node_views({list(1, "big", 250, {list(2, "x"), list(3, "y")}),
                                 list(4, "parent", 0, {list(5, "five", 5)})});
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0].songs, 250u);
  ASSERT_EQ(views[0].children.size(), 2u);
  EXPECT_EQ(views[0].children[1].songs, 0u);
  EXPECT_EQ(views[1].songs, 0u);
  EXPECT_EQ(views[1].children[0].songs, 5u);
}

// An id is decimal digits with at most one plus before them. Leading zeros are harmless, so "007"
// reads as 7, but a blank, a minus or trailing text refuses the whole string. The largest 64-bit
// value is accepted, and one more is refused rather than wrapped to 0.
TEST(ListHelpers, ListIdReading) {
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"7", 7},        {"+7", 7},          {"007", 7},          {" 7", std::nullopt},
      {"7 ", std::nullopt}, {"-7", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt},
      {"", std::nullopt},   {"++7", std::nullopt}, {"7a", std::nullopt},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", std::nullopt},  // 2^64
      {"99999999999999999999", std::nullopt},
  };
  for (auto [text, id] : cases) EXPECT_EQ(parse_list_id(text), id) << text;
}

// The limit counts code points: 59 letters and a clef make 60 characters, though they take 63
// bytes, so the cut never splits the clef. A name with nothing left after trimming, U+3000
// included, becomes "Lista " and the given number.
TEST(ListHelpers, ListNameTrimsAndKeepsSixtyCharacters) {
  const std::string clef = "\xF0\x9D\x84\x9E";  // U+1D11E, outside the Basic Multilingual Plane
  std::string sixty = std::string(59, 'a') + clef;
  EXPECT_EQ(list_name(sixty, 3), sixty);
  EXPECT_EQ(list_name(sixty + "b", 3), sixty);
  EXPECT_EQ(list_name(std::string(59, 'a') + clef + clef, 3), sixty);
  EXPECT_EQ(list_name("  Rock  ", 3), "Rock");
  EXPECT_EQ(list_name(" \t\u3000", 12), "Lista 12");
  EXPECT_EQ(list_name("", 2), "Lista 2");
}

TEST(ListHelpers, RemoteItemsBecomeStreamEntries) {
  std::vector<RemoteTrack> items{{"Song", "Artist", "https://a/1", 180},
                                 {"Caps", "", "HTTPS://a/2", 1},
                                 {"Ftp", "", "ftp://a/3", 1},
                                 {"Empty", "", "", 1},
                                 {"Bare", "", "http://", 2},
                                 {"Station", "  ", "http://radio/s#live", 0}};
  auto entries = remote_tracks_to_entries(items);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0], (Entry{"https://a/1", "Artist \u2014 Song", 180, EntrySource::Stream}));
  EXPECT_EQ(entries[1].path, "http://");
  EXPECT_EQ(entries[1].title, "Bare");
  EXPECT_EQ(entries[2].path, "http://radio/s#live");
  EXPECT_EQ(entries[2].title, "   \u2014 Station");  // a blank subtitle counts as present

  // keep_web_items filters the vector in place and also leaves three of the six.
  keep_web_items(items);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].title, "Song");
}

// The default title must not survive storing, because a local favourite takes its list's name.
Favorite local_fav(const std::string& id, const std::string& title = "whatever") {
  return Favorite{FavoriteSource::Local, id, title, std::nullopt};
}

// A local favourite must name an existing list. Its id is stored in plain decimal form, so "+7"
// and "007" both become "7". "8" is well formed but names no list, and nothing is stored.
TEST_F(LibraryTest, TheLocalFavouriteRule) {
  library->restore({list(7, "Seven"), list(18446744073709551615ull, "Max")}, std::nullopt, {}, {});
  const std::pair<const char*, std::optional<const char*>> cases[] = {
      {"+7", "7"}, {"007", "7"}, {"7", "7"}, {" 7", std::nullopt}, {"7 ", std::nullopt},
      {"-7", std::nullopt}, {"+", std::nullopt}, {"8", std::nullopt},
      {"18446744073709551616", std::nullopt}, {"18446744073709551615", "18446744073709551615"},
  };
  for (auto [id, stored] : cases) {
    // Restoring for each case empties the favourites. Otherwise the "7" stored by an earlier case
    // would still be there when " 7" expects none.
    library->restore({list(7, "Seven"), list(18446744073709551615ull, "Max")}, std::nullopt, {}, {});
    library->set_favorite(local_fav(id), true);
    auto favs = library->view().favorites;
    if (!stored) {
      EXPECT_TRUE(favs.empty()) << id;
      continue;
    }
    ASSERT_EQ(favs.size(), 1u) << id;
    EXPECT_EQ(favs[0].id, *stored);
    EXPECT_EQ(favs[0].title, std::string(*stored) == "7" ? "Seven" : "Max");
  }
}

TEST_F(LibraryTest, RadioItemsAndOtherSources) {
  fresh_start();
  std::vector<RemoteTrack> mixed{{"F", "", "ftp://s/1", 0}, {"S", "", "https://s/2", 0},
                                 {"C", "", "HTTP://s/3", 0}};
  library->set_favorite(Favorite{FavoriteSource::Radio, "r1", "Radio", mixed}, true);
  library->set_favorite(Favorite{FavoriteSource::Radio, "r2", "None", std::nullopt}, true);
  library->set_favorite(
      Favorite{FavoriteSource::Radio, "r3", "Ftp only", std::vector<RemoteTrack>{mixed[0]}}, true);
  library->set_favorite(Favorite{FavoriteSource::Youtube, "PL1", "Yt", mixed}, true);
  library->set_favorite(Favorite{FavoriteSource::Spotify, "  ", "Blank", std::nullopt}, true);
  auto favs = library->view().favorites;
  ASSERT_EQ(favs.size(), 2u);
  ASSERT_TRUE(favs[0].items);
  ASSERT_EQ(favs[0].items->size(), 1u);
  EXPECT_EQ((*favs[0].items)[0].url, "https://s/2");
  EXPECT_EQ(favs[1].source, FavoriteSource::Youtube);
  EXPECT_FALSE(favs[1].items);
}

// Source and id together identify a favourite. Setting a known pair again overwrites it where it
// stands, so "A2" is still first.
TEST_F(LibraryTest, FavouritesReplaceInPlaceAndRemoveOnlyAnExactPair) {
  fresh_start();
  library->set_favorite(Favorite{FavoriteSource::Audius, "a", "A", std::nullopt}, true);
  library->set_favorite(Favorite{FavoriteSource::Jamendo, "j", "J", std::nullopt}, true);
  library->set_favorite(Favorite{FavoriteSource::Audius, "a", "A2", std::nullopt}, true);
  auto favs = library->view().favorites;
  ASSERT_EQ(favs.size(), 2u);
  EXPECT_EQ(favs[0].title, "A2");
  // Removal compares the id untrimmed and the source as well, so neither " a" nor the Jamendo "a"
  // matches anything.
  library->set_favorite(Favorite{FavoriteSource::Audius, " a", "", std::nullopt}, false);
  library->set_favorite(Favorite{FavoriteSource::Jamendo, "a", "", std::nullopt}, false);
  EXPECT_EQ(library->view().favorites.size(), 2u);
  library->set_favorite(Favorite{FavoriteSource::Audius, "a", "", std::nullopt}, false);
  favs = library->view().favorites;
  ASSERT_EQ(favs.size(), 1u);
  EXPECT_EQ(favs[0].id, "j");
}

TEST_F(LibraryTest, RestoreAppliesTheRulesToStoredData) {
  // First start: one list "default", id 1, active, holding the saved queue.
  library->restore({}, std::nullopt, {}, {testing::track("q.mp3")});
  auto v = library->view();
  ASSERT_EQ(v.nodes.size(), 1u);
  EXPECT_EQ(v.nodes[0].id, 1u);
  EXPECT_EQ(v.nodes[0].name, "default");
  EXPECT_EQ(v.nodes[0].songs, 1u);
  EXPECT_EQ(v.active, 1u);

  // Stored lists: active naming no list is dropped, lists stay, favourites are filtered and a
  // later duplicate takes the earlier one's place.
  std::vector<Favorite> stored{
      local_fav("12", "old"), local_fav("99"),
      Favorite{FavoriteSource::Radio, "r", "R", std::vector<RemoteTrack>{{"x", "", "ftp://x", 0}}},
      Favorite{FavoriteSource::Youtube, "y", "Y", std::vector<RemoteTrack>{{"x", "", "https://x", 0}}},
      local_fav("+12", "dup")};
  // "12" and "+12" name the same list, so they end as one favourite titled "twelve". 99 names no
  // list and the radio favourite has only an ftp item, which leaves two of the five.
  library->restore({list(3, "a", 0, {list(12, "twelve")})}, 40, stored, {testing::track("q")});
  v = library->view();
  EXPECT_FALSE(v.active);
  ASSERT_EQ(v.nodes.size(), 1u);
  ASSERT_EQ(v.favorites.size(), 2u);
  EXPECT_EQ(v.favorites[0].id, "12");
  EXPECT_EQ(v.favorites[0].title, "twelve");
  EXPECT_FALSE(v.favorites[1].items);
  EXPECT_EQ(entries_of(3).size(), 0u);  // the queue goes into a default list only

  // The counter continues after the largest stored id.
  EXPECT_EQ(call("library_create", {{"parent", nullptr}, {"name", "x"}}).value["nodes"][1]["id"], 13);
  // A missing parent acts like the null one above, so this list becomes the third root. Counting
  // went on from 12, the id of a nested list, not from the root's 3.
  EXPECT_EQ(call("library_create", {{"name", "y"}}).value["nodes"][2]["id"], 14);
}

}  // namespace
}  // namespace nuvra
