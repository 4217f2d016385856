/*
 * Drives the library commands by name with JSON arguments and checks three things: the returned
 * value, the resulting library and queue state, and the ordered timeline of events and saves. The
 * recurring theme is the link between the play queue and the active list: the queue is stored into
 * that list before another list is loaded or streams take over. A test that checks the timeline
 * first sets up its state and clears the history, so only the effects of the calls under test are
 * compared. Most comparisons are exact, so an extra event or a changed order fails too.
 */
#include <gtest/gtest.h>

#include "library_fixture.h"

namespace nuvra {
namespace {

using testing::list;
using testing::LibraryTest;
using testing::track;
using Lines = std::vector<std::string>;

TEST_F(LibraryTest, CreateNamesListsAndKeepsThreeLevels) {
  fresh_start();
  // A blank name is accepted and replaced by a generated one, unlike a missing name, which is an
  // argument error.
  auto a = call("library_create", {{"parent", nullptr}, {"name", ""}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value["nodes"][1]["name"], "Lista 2");
  EXPECT_EQ(timeline(), (Lines{"library:changed", "save"}));

  auto level2 = call("library_create", {{"parent", 2}, {"name", "two"}});
  EXPECT_EQ(level2.value["nodes"][1]["children"][0]["id"], 3);
  auto level3 = call("library_create", {{"parent", 3}, {"name", "three"}});
  EXPECT_EQ(level3.value["nodes"][1]["children"][0]["children"][0]["id"], 4);

  // Under a list at depth 3: refused, and the id it would have had is used next.
  forget_history();
  // List 4 sits at the third level (2, 3, 4), so it cannot have children. The command still
  // answers with the unchanged view, broadcasts and saves; the refusal shows only in the log.
  auto refused = call("library_create", {{"parent", 4}, {"name", "four"}});
  EXPECT_EQ(refused.value, level3.value);
  EXPECT_EQ(timeline(), (Lines{"library:changed", "save"}));
  EXPECT_NE(log::captured().find("nie zakładam listy: brak rodzica albo koniec poziomów"),
            std::string::npos);
  EXPECT_EQ(call("library_create", {{"name", "next"}}).value["nodes"][2]["id"], 5);

  // Under a missing parent: refused, and that id is skipped.
  call("library_create", {{"parent", 77}, {"name", "lost"}});
  // Ids so far: 5 went to "next", the attempt under parent 77 used up 6, so "after" gets 7. It is
  // the fourth root, after the default list, "Lista 2" and "next".
  EXPECT_EQ(call("library_create", {{"name", "after"}}).value["nodes"][3]["id"], 7);
}

TEST_F(LibraryTest, CreateAndRenameRefuseBadArguments) {
  fresh_start();
  // The four calls fail on a negative parent, an absent name, an id given as a string and an
  // unknown favourite source. These are errors, not refusals that answer with the view, so nothing
  // is broadcast or saved.
  EXPECT_FALSE(call("library_create", {{"parent", -1}, {"name", "x"}}).ok);
  EXPECT_FALSE(call("library_create", {{"parent", nullptr}}).ok);
  EXPECT_FALSE(call("library_rename", {{"id", "1"}, {"name", "x"}}).ok);
  EXPECT_FALSE(call("library_set_favorite", {{"favorite", {{"source", "Radio"}, {"id", "r"}, {"title", "t"}}},
                                             {"enabled", true}}).ok);
  EXPECT_TRUE(timeline().empty());
  EXPECT_EQ(library->view().nodes.size(), 1u);
}

TEST_F(LibraryTest, RenameUpdatesTheListsFavourites) {
  fresh_start();
  // The id is written "+1" on purpose: it must still be matched to list 1 as a number, and the
  // answer to the rename below shows it as plain "1".
  call("library_set_favorite", {{"favorite", {{"source", "local"}, {"id", "+1"}, {"title", "x"}}},
                                {"enabled", true}});
  forget_history();
  auto a = call("library_rename", {{"id", 1}, {"name", "  Ulubione  "}});
  EXPECT_EQ(a.value["nodes"][0]["name"], "Ulubione");
  EXPECT_EQ(a.value["favorites"][0].dump(), R"({"source":"local","id":"1","title":"Ulubione"})");
  // A name that is blank after trimming falls back to the generated one instead of leaving the
  // list nameless.
  EXPECT_EQ(call("library_rename", {{"id", 1}, {"name", " "}}).value["nodes"][0]["name"], "Lista 1");
  forget_history();
  auto unknown = call("library_rename", {{"id", 9}, {"name", "x"}});
  EXPECT_EQ(unknown.value["nodes"][0]["name"], "Lista 1");
  EXPECT_EQ(timeline(), (Lines{"library:changed", "save"}));
}

TEST_F(LibraryTest, RemovingAListThatTheQueueDoesNotMirrorLeavesTheQueue) {
  // List 1 is active with two entries while the queue holds three, so the count checked later
  // tells the stored queue apart from the old contents.
  library->restore({list(1, "a", 2), list(2, "b", 0, {list(3, "c")})}, 1, {}, {});
  playlist->replace({track("q1"), track("q2"), track("q3")}, 1);
  forget_history();
  auto a = call("library_remove", {{"id", 2}});
  EXPECT_EQ(a.value["nodes"].size(), 1u);
  EXPECT_EQ(a.value["active"], 1);
  EXPECT_EQ(playlist->snapshot().entries.size(), 3u);
  EXPECT_EQ(entries_of(1).size(), 3u);  // the queue was stored into the active list first
  // No playlist:changed here, because the queue itself was not touched.
  EXPECT_EQ(timeline(), (Lines{"library:changed", "save"}));
}

TEST_F(LibraryTest, RemovingAnAncestorOfTheActiveListEmptiesTheQueue) {
  std::vector<Favorite> favs{{FavoriteSource::Local, "2", "", std::nullopt},
                             {FavoriteSource::Local, "3", "", std::nullopt},
                             {FavoriteSource::Local, "1", "", std::nullopt},
                             {FavoriteSource::Podcasts, "p", "P", std::nullopt}};
  // The active list 3 is a child of list 2, so removing 2 takes the active list away with it.
  library->restore({list(1, "a"), list(2, "b", 0, {list(3, "c", 4)})}, 3, favs, {});
  playlist->replace({track("x")}, 0);
  // The name is set so that the comparison with a default snapshot also proves that the name is
  // cleared, not just the entries.
  playlist->set_name("named");
  forget_history();
  auto a = call("library_remove", {{"id", 2}});
  EXPECT_TRUE(a.value["active"].is_null());
  EXPECT_EQ(playlist->snapshot(), PlaylistSnapshot{});
  EXPECT_EQ(timeline(), (Lines{"playlist:changed", "library:changed", "save"}));
  // The favourites of the list and of its sublist went; the others stayed in order.
  ASSERT_EQ(a.value["favorites"].size(), 2u);
  EXPECT_EQ(a.value["favorites"][0]["id"], "1");
  EXPECT_EQ(a.value["favorites"][1]["source"], "podcasts");
}

TEST_F(LibraryTest, RemovingTheLastListRecreatesTheDefaultList) {
  fresh_start({track("q")});
  auto a = call("library_remove", {{"id", 1}});
  ASSERT_EQ(a.value["nodes"].size(), 1u);
  EXPECT_EQ(a.value["nodes"][0]["name"], "default");
  // The replacement gets a fresh id: 1 is not reused even though no list holds it any more.
  EXPECT_EQ(a.value["nodes"][0]["id"], 2);
  EXPECT_EQ(a.value["nodes"][0]["songs"], 0);
  EXPECT_EQ(a.value["active"], 2);
  EXPECT_TRUE(playlist->snapshot().entries.empty());
  EXPECT_EQ(timeline(), (Lines{"playlist:changed", "library:changed", "save"}));

  forget_history();
  auto unknown = call("library_remove", {{"id", 42}});
  EXPECT_EQ(unknown.value, a.value);
  EXPECT_EQ(timeline(), (Lines{"library:changed", "save"}));
}

TEST_F(LibraryTest, ActivationStoresTheQueueAndLoadsTheList) {
  library->restore({list(1, "a"), list(2, "b", 2)}, 1, {}, {});
  playlist->replace({track("q1")}, 0);
  playlist->set_name("remote");
  forget_history();
  // The order matters: the queue (q1) goes into list 1 before list 2 is loaded over it, otherwise
  // q1 would be lost. The queue name "remote" is dropped as well.
  auto a = call("library_activate", {{"id", 2}});
  EXPECT_EQ(a.value["active"], 2);
  EXPECT_EQ(entries_of(1), (std::vector<Entry>{track("q1")}));
  auto q = playlist->snapshot();
  EXPECT_EQ(q.entries, entries_of(2));
  EXPECT_FALSE(q.current);
  EXPECT_FALSE(q.name);
  EXPECT_EQ(timeline(), (Lines{"youtube_clear_loaded", "spotify_clear_loaded", "playlist:changed",
                               "caption_fix", "library:changed", "save"}));

  // The active list again: reloaded with the entries just stored, nothing current.
  playlist->replace({track("n1"), track("n2")}, 1);
  call("library_activate", {{"id", 2}});
  q = playlist->snapshot();
  EXPECT_EQ(q.entries.size(), 2u);
  EXPECT_FALSE(q.current);

  // An unknown id: queue and active list as they were, still broadcast and saved.
  forget_history();
  auto unknown = call("library_activate", {{"id", 9}});
  EXPECT_EQ(unknown.value["active"], 2);
  EXPECT_EQ(playlist->snapshot().entries.size(), 2u);
  EXPECT_EQ(timeline(), (Lines{"library:changed", "save"}));
}

TEST_F(LibraryTest, StreamsReplaceTheQueueAndDetachIt) {
  library->restore({list(1, "mine")}, 1, {}, {});
  playlist->replace({track("old1"), track("old2")}, 1);
  forget_history();
  Json items = Json::array({
      {{"title", "T"}, {"subtitle", "S"}, {"url", "https://a/1#live"}, {"duration", 10}},
      {{"title", "caps"}, {"subtitle", ""}, {"url", "HTTPS://a/2"}, {"duration", 1}},
      {{"title", "ftp"}, {"subtitle", ""}, {"url", "ftp://a/3"}, {"duration", 1}},
      {{"title", "empty"}, {"subtitle", ""}, {"url", ""}, {"duration", 1}},
  });
  auto a = call("playlist_load_streams", {{"items", items}, {"name", "  Jazz FM "}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value, 1);
  auto q = playlist->snapshot();
  ASSERT_EQ(q.entries.size(), 1u);
  // The subtitle comes before the title, joined by a dash, and the fragment "#live" stays in the
  // address.
  EXPECT_EQ(q.entries[0], (Entry{"https://a/1#live", "S \u2014 T", 10, EntrySource::Stream}));
  EXPECT_FALSE(q.current);
  EXPECT_EQ(q.name, "Jazz FM");
  EXPECT_EQ(timeline(), (Lines{"youtube_clear_loaded", "spotify_clear_loaded", "playlist:changed",
                               "library:changed", "save"}));
  // With no active list, a later save has nowhere to mirror the queue, so the streams cannot
  // replace the user's list.
  EXPECT_TRUE(last("library:changed")["active"].is_null());
  // The list kept the old queue, and the save (which mirrors the queue) left it alone.
  EXPECT_EQ(entries_of(1), (std::vector<Entry>{track("old1"), track("old2")}));

  // A blank, null or absent name is accepted, and an empty item list is valid: it empties the
  // queue and returns 0.
  for (Json name : {Json(" "), Json(nullptr)}) {
    EXPECT_EQ(call("playlist_load_streams", {{"items", Json::array()}, {"name", name}}).value, 0);
    EXPECT_FALSE(playlist->snapshot().name);
    EXPECT_TRUE(playlist->snapshot().entries.empty());
  }
  EXPECT_EQ(call("playlist_load_streams", {{"items", Json::array()}}).value, 0);
}

TEST_F(LibraryTest, StreamArgumentsAreCheckedBeforeAnythingChanges) {
  fresh_start({track("keep")});
  // One malformed item rejects the whole call, unlike an unsupported address, which is merely
  // skipped. The cases are a missing subtitle, a null duration, an item that is an array and items
  // that is not an array.
  const Json bad_items[] = {
      Json::array({{{"title", "T"}, {"url", "https://a"}, {"duration", 1}}}),  // no subtitle
      Json::array({{{"title", "T"}, {"subtitle", ""}, {"url", "https://a"}, {"duration", nullptr}}}),
      Json::array({Json::array({"T", "", "https://a"})}),
      Json("https://a"),
  };
  for (const auto& items : bad_items) {
    auto a = call("playlist_load_streams", {{"items", items}});
    EXPECT_FALSE(a.ok) << items.dump();
  }
  EXPECT_FALSE(call("playlist_load_streams", {{"items", Json::array()}, {"name", 5}}).ok);
  EXPECT_TRUE(timeline().empty());
  EXPECT_EQ(playlist->snapshot().entries.size(), 1u);
}

// A queue whose lock was poisoned reads as empty; mirroring that into the active list would
// wipe the user's list. Saves, activation, removal and stream loading must all leave it intact.
TEST_F(LibraryTest, AnUnreadableQueueNeverOverwritesTheActiveList) {
  library->restore({list(1, "mine", 3), list(2, "other", 1)}, 1, {}, {});
  const auto before = entries_of(1);
  poison(*playlist);
  // Called directly first, then through the commands that reach the same store step, so each path
  // is checked against the original entries.
  store_queue_in_active_list(app);
  EXPECT_EQ(entries_of(1), before);
  call("library_set_favorite", {{"favorite", {{"source", "audius"}, {"id", "a"}, {"title", "A"}}},
                                {"enabled", true}});  // saves
  EXPECT_EQ(entries_of(1), before);
  call("library_activate", {{"id", 2}});
  EXPECT_EQ(entries_of(1), before);
  call("playlist_load_streams", {{"items", Json::array()}});
  // List 2 started with one entry and must still have it after the activation and the stream load.
  EXPECT_EQ(entries_of(2).size(), 1u);
}

TEST_F(LibraryTest, AnUnavailableLibraryAnswersTheEmptyViewAndSendsNothing) {
  fresh_start({track("q")});
  poison(*library);
  // Compared as text, so the order of the keys counts as well as their values.
  const char* empty = R"({"nodes":[],"favorites":[],"active":null})";
  EXPECT_EQ(call("library_view").value.dump(), empty);
  EXPECT_EQ(call("library_create", {{"name", "x"}}).value.dump(), empty);
  EXPECT_EQ(call("library_rename", {{"id", 1}, {"name", "x"}}).value.dump(), empty);
  EXPECT_EQ(call("library_remove", {{"id", 1}}).value.dump(), empty);
  EXPECT_EQ(call("library_activate", {{"id", 1}}).value.dump(), empty);
  EXPECT_EQ(call("library_set_favorite", {{"favorite", {{"source", "audius"}, {"id", "a"}, {"title", "A"}}},
                                          {"enabled", true}}).value.dump(), empty);
  // The commands still answer successfully shaped values, but without an event, a save or a change
  // to the queue.
  EXPECT_TRUE(timeline().empty());
  EXPECT_EQ(playlist->snapshot().entries.size(), 1u);
  EXPECT_FALSE(library->contents());
  EXPECT_FALSE(library->active_name());
}

TEST_F(LibraryTest, ActiveNameFollowsTheActiveList) {
  // The active list is nested under list 1, so its name has to be found among the children, not
  // only the roots.
  library->restore({list(1, "a", 0, {list(5, "deep")})}, 5, {}, {});
  EXPECT_EQ(library->active_name(), "deep");
  library->clear_active();
  EXPECT_FALSE(library->active_name());
  EXPECT_FALSE(library->active_id());
}

}  // namespace
}  // namespace nuvra

namespace nuvra {
namespace {
using testing::LibraryTest;
TEST_F(LibraryTest, EveryLibraryCommandIsKnownToTheDispatcher) {
  EXPECT_TRUE(table.problems().empty());
  // The seven are the six library commands and playlist_load_streams. Registering another command
  // in this table means raising the number.
  EXPECT_EQ(table.names().size(), 7u);
}
}  // namespace
}  // namespace nuvra
