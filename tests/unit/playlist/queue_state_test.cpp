/*
 * Tests the queue's own state and the helpers that announce changes to it. Edits go straight to
 * the Playlist and are read back through snapshots, while the helpers and commands are judged by
 * the timeline of events and saves. Several tests first bring the queue into a failed state, by an
 * edit that throws or by a title that cannot be written as JSON, and check what callers still get.
 */
#include <gtest/gtest.h>

#include "playlist/queue_events.h"
#include "playlist_fixture.h"

namespace nuvra {
namespace {

using testing::local;
using testing::PlaylistTest;

std::vector<Entry> three() { return {local("a"), local("b"), local("c")}; }

TEST_F(PlaylistTest, ReplaceKeepsOnlyAnIndexInsideTheNewListAndClearsTheName) {
  struct Case {
    std::size_t count;
    std::optional<std::size_t> current;
    std::optional<std::size_t> expected;
  } cases[] = {{3, 3, std::nullopt}, {0, 0, std::nullopt}, {3, 2, 2}, {3, std::nullopt, std::nullopt}};
  for (const auto& c : cases) {
    // Named again before each replace, so every case shows the name being cleared. An index equal
    // to the count is already outside: 3 of 3 gives none.
    playlist->set_name("Rock");
    std::vector<Entry> entries(c.count, local("x"));
    playlist->replace(entries, c.current);
    auto s = playlist->snapshot();
    EXPECT_EQ(s.entries.size(), c.count);
    EXPECT_EQ(s.current, c.expected);
    EXPECT_FALSE(s.name);
  }
}

TEST_F(PlaylistTest, SetNameTrimsUnicodeWhiteSpace) {
  // No-break, em and ideographic spaces are trimmed like ASCII ones, but the space inside Hip Hop
  // stays. A name made only of white space becomes no name.
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {"  Rock \t", "Rock"},
      {"\u3000\u00a0Jazz \u2003", "Jazz"},
      {" \n ", std::nullopt},
      {std::nullopt, std::nullopt},
      {"Hip Hop", "Hip Hop"},
  };
  for (const auto& [in, out] : cases) {
    playlist->set_name(in);
    EXPECT_EQ(playlist->snapshot().name, out);
  }
}

TEST_F(PlaylistTest, RetitleMatchesPathsExactly) {
  playlist->replace({local("/m/A.mp3"), local("/m/a.mp3"), local("/m/A.mp3")}, 1);
  // Every entry with this path gets the title, so both copies change, while a.mp3 differs in case
  // and keeps its own.
  playlist->retitle("/m/A.mp3", "New");
  auto s = playlist->snapshot();
  EXPECT_EQ(s.entries[0].title, "New");
  EXPECT_EQ(s.entries[1].title, "/m/a.mp3");
  EXPECT_EQ(s.entries[2].title, "New");
  EXPECT_EQ(s.current, 1u);
}

TEST_F(PlaylistTest, AppendEntriesAnswersTheFirstNewIndexAndBroadcastsBeforeSaving) {
  EXPECT_EQ(append_entries(app, {local("a")}), 0u);
  playlist->replace({local("1"), local("2"), local("3"), local("4"), local("5")}, std::nullopt);
  forget_history();
  // The answer is the queue's size before the append: five entries make 6 land at index 5.
  EXPECT_EQ(append_entries(app, {local("6"), local("7")}), 5u);
  EXPECT_EQ(timeline(), (std::vector<std::string>{"playlist:changed", "save"}));
  auto payload = Json::parse(fw.emitted()[0].payload);
  EXPECT_EQ(payload["entries"].size(), 7u);
  EXPECT_EQ(payload["entries"][6]["path"], "7");
}

TEST_F(PlaylistTest, RejectedCountAndChangedAndSaveWithoutSnapshot) {
  emit_playlist_rejected(app, 0);
  EXPECT_TRUE(fw.emitted().empty());
  emit_playlist_rejected(app, 2);
  ASSERT_EQ(fw.emitted().size(), 1u);
  EXPECT_EQ(fw.emitted()[0].event, "playlist:rejected");
  EXPECT_EQ(fw.emitted()[0].payload, "2");

  forget_history();
  playlist->replace(three(), 0);
  // Without a snapshot to send, the helper returns the queue as it stands and neither broadcasts
  // nor saves.
  EXPECT_EQ(emit_playlist_changed_and_save(app, std::nullopt).entries.size(), 3u);
  EXPECT_TRUE(timeline().empty());
}

TEST_F(PlaylistTest, APoisonedQueueIsEmptyForEveryoneAndSendsNothing) {
  playlist->replace(three(), 1);
  poison();
  EXPECT_EQ(playlist->snapshot(), PlaylistSnapshot{});
  EXPECT_FALSE(playlist->try_snapshot());
  EXPECT_FALSE(playlist->append({local("d")}));
  // An exception inside an edit shuts the queue for good: even a full replace is ignored, and
  // readers keep getting the empty snapshot.
  playlist->replace(three(), 0);
  EXPECT_EQ(playlist->snapshot(), PlaylistSnapshot{});
  forget_history();
  // An append to an empty queue also answers 0, so this value alone does not reveal the failure.
  EXPECT_EQ(append_entries(app, {local("e")}), 0u);
  // The commands still succeed with an empty list, so a caller sees the unusable state only as an
  // empty queue, with no event or save.
  for (const char* name : {"playlist_next", "playlist_previous", "playlist_clear"}) {
    auto a = call(name);
    ASSERT_TRUE(a.ok) << name;
    EXPECT_EQ(a.value.dump(), R"({"entries":[],"current":null,"name":null})") << name;
  }
  for (const char* name : {"playlist_select", "playlist_remove"})
    EXPECT_EQ(call(name, {{"index", 0}}).value["entries"].size(), 0u) << name;
  EXPECT_TRUE(timeline().empty());
}

TEST_F(PlaylistTest, AFailedBroadcastIsLoggedAndTheSaveStillHappens) {
  playlist->replace({local("a")}, 0);
  playlist->retitle("a", "bad \xff title");  // cannot become JSON text
  forget_history();
  // Index 5 removes nothing but still triggers the save and the broadcast, which fails on the 0xFF
  // byte in the title. Only the save reaches the timeline.
  auto a = call("playlist_remove", {{"index", 5}});
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(timeline(), (std::vector<std::string>{"save"}));
  EXPECT_NE(log::captured().find("nie mogę rozgłosić zmiany listy: "), std::string::npos);
}

// A queue that cannot be read must be told apart from an empty one, or a save would mirror the
// empty list into the user's active library list.
TEST_F(PlaylistTest, TrySnapshotTellsAnEmptyQueueFromAnUnreadableOne) {
  // A readable queue gives a snapshot even with no entries; after poison() the result itself is
  // absent.
  auto empty = playlist->try_snapshot();
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->entries.empty());
  poison();
  EXPECT_FALSE(playlist->try_snapshot());
}

}  // namespace
}  // namespace nuvra
