/*
 * Tests how the current entry moves, first on bare snapshots and then through the commands.
 * advance_current changes the snapshot it is given and returns the chosen entry, or nothing when
 * there is no target. Its clock is passed in, which makes shuffle repeatable: the reading seeds
 * shuffle_value, and the result picks an index. The command tests set the queue, the settings and
 * the fixture's clock, then check the answer together with the order of events and saves.
 */
#include <gtest/gtest.h>

#include <set>

#include "playlist/shuffle.h"
#include "playlist_fixture.h"

namespace nuvra {
namespace {

using testing::local;
using testing::PlaylistTest;

// Each path carries its own index, so t2 identifies the third entry even after others are removed.
std::vector<Entry> entries(std::size_t n) {
  std::vector<Entry> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(local("t" + std::to_string(i)));
  return out;
}

TEST(ShuffleValue, SeedsFromTheClockWithTheLowBitSet) {
  // A separate copy of the xorshift step to compare with. Zero would stay zero through all three
  // shifts, which is why the seed gets its low bit set: 1000 becomes 1001, and 1001 stays as it
  // is.
  auto step = [](std::uint64_t x) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  EXPECT_EQ(shuffle_value(std::uint64_t{1000}), step(1001));
  EXPECT_EQ(shuffle_value(std::uint64_t{1001}), step(1001));
  EXPECT_EQ(shuffle_value(std::nullopt), step(0x9e3779b97f4a7c15ull));
}

TEST(AdvanceCurrent, SequentialMovesTable) {
  // Without repeat a move past either end chooses nothing, with repeat it wraps: from 2 of 3
  // forward to 0, from 0 back to 2. With no current entry both directions start at 0.
  struct Case {
    std::size_t n;
    std::optional<std::size_t> current;
    int step;
    bool repeat;
    std::optional<std::size_t> chosen;  // none: current stays as it was
  } cases[] = {
      {0, std::nullopt, +1, true, std::nullopt},
      {3, 2, +1, false, std::nullopt},
      {3, 2, +1, true, 0},
      {3, 0, -1, false, std::nullopt},
      {3, 0, -1, true, 2},
      {3, std::nullopt, +1, false, 0},
      {3, std::nullopt, -1, false, 0},
      {3, std::nullopt, -1, true, 0},
      {3, 1, +1, false, 2},
      {3, 1, -1, true, 0},
  };
  for (const auto& c : cases) {
    // Built anew for each case, because advance_current writes the new index into it.
    PlaylistSnapshot q{entries(c.n), c.current, std::nullopt};
    auto chosen = advance_current(q, c.step, false, c.repeat, [] { return std::uint64_t{5}; });
    SCOPED_TRACE(::testing::Message() << "n=" << c.n << " step=" << c.step << " repeat=" << c.repeat);
    if (c.chosen) {
      ASSERT_TRUE(chosen);
      EXPECT_EQ(chosen->path, "t" + std::to_string(*c.chosen));
      EXPECT_EQ(q.current, c.chosen);
    } else {
      EXPECT_FALSE(chosen);
      EXPECT_EQ(q.current, c.current);
    }
  }
}

TEST(AdvanceCurrent, ShuffleNeverPicksTheCurrentEntryAndReachesAllOthers) {
  for (bool repeat : {false, true}) {
    for (int step : {+1, -1}) {
      std::set<std::size_t> seen;
      for (std::uint64_t t = 0; t < 400; ++t) {
        PlaylistSnapshot q{entries(5), 2, std::nullopt};
        std::uint64_t now = 1'700'000'000'000'000'000ull + t * 7919;
        auto chosen = advance_current(q, step, true, repeat, [now] { return now; });
        ASSERT_TRUE(chosen);
        ASSERT_NE(*q.current, 2u);
        // The pick is the xorshift value mapped past the current entry.
        std::uint64_t r = shuffle_value(now) % 4;
        // Five entries leave four candidates, so r runs from 0 to 3. Values 0 and 1 stand for
        // themselves, while 2 and 3 move up to 3 and 4, which skips the current index 2 without a
        // second draw.
        EXPECT_EQ(*q.current, r < 2 ? r : r + 1);
        seen.insert(*q.current);
      }
      EXPECT_EQ(seen, (std::set<std::size_t>{0, 1, 3, 4}));
    }
  }
}

TEST(AdvanceCurrent, ShuffleWithFewEntriesOrNoCurrent) {
  // One entry: chosen again although it is current.
  PlaylistSnapshot one{entries(1), 0, std::nullopt};
  EXPECT_TRUE(advance_current(one, +1, true, false, [] { return std::uint64_t{9}; }));
  EXPECT_EQ(one.current, 0u);
  // Two entries: always the other one, whatever the clock reads.
  for (std::uint64_t t : {0ull, 1ull, 2ull, 123456789ull, ~0ull}) {
    for (std::size_t c : {0u, 1u}) {
      PlaylistSnapshot two{entries(2), c, std::nullopt};
      advance_current(two, -1, true, true, [t] { return t; });
      // One candidate remains, so r is 0 for any clock value: with current 0 it moves up to 1,
      // with current 1 it stays 0.
      EXPECT_EQ(two.current, 1 - c);
    }
  }
  // No current entry: x mod n; a clock before 1970 uses the fixed seed.
  PlaylistSnapshot none{entries(7), std::nullopt, std::nullopt};
  // With no current entry there is nothing to skip, so all seven indexes are candidates and the
  // divisor is n, not n - 1.
  advance_current(none, +1, true, false, [] { return std::nullopt; });
  EXPECT_EQ(none.current, shuffle_value(std::nullopt) % 7);
}

TEST_F(PlaylistTest, NextSendsCurrentThenSaveThenPlay) {
  playlist->replace(entries(3), 0);
  auto a = call("playlist_next");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value["current"], 1);
  EXPECT_EQ(timeline(), (std::vector<std::string>{"playlist:current", "save", "playlist:play"}));
  EXPECT_EQ(fw.emitted()[0].payload, R"({"current":1,"path":"t1"})");
  // Save marks appear in the timeline but not among the emitted events, so the play event is at
  // index 1 here although it is third above.
  EXPECT_EQ(fw.emitted()[1].payload, R"({"path":"t1","title":"t1","duration":1.0,"source":"local"})");
}

TEST_F(PlaylistTest, MovesReadShuffleAndRepeatFromSettings) {
  playlist->replace(entries(3), 2);
  settings->repeat = true;
  // The queue starts at its last entry, so next wraps to 0 and previous wraps back to 2. The
  // second call depends on where the first one left off.
  EXPECT_EQ(call("playlist_next").value["current"], 0);
  EXPECT_EQ(call("playlist_previous").value["current"], 2);
  settings->repeat = false;
  settings->shuffle = true;
  clock_value = 42;
  auto a = call("playlist_next");
  std::uint64_t r = shuffle_value(std::uint64_t{42}) % 2;
  // The previous move left the current entry at 2, the last of three, so r is 0 or 1 and is used
  // unchanged.
  EXPECT_EQ(a.value["current"], r < 2 ? r : r + 1);
}

TEST_F(PlaylistTest, AMoveWithoutTargetStillReportsAndSaves) {
  auto a = call("playlist_next");
  EXPECT_EQ(a.value.dump(), R"({"entries":[],"current":null,"name":null})");
  EXPECT_EQ(timeline(), (std::vector<std::string>{"playlist:current", "save"}));
  EXPECT_EQ(fw.emitted()[0].payload, R"({"current":null,"path":null})");
  EXPECT_NE(log::captured().find("nie ma dokąd przeskoczyć"), std::string::npos);

  playlist->replace(entries(3), 1);
  forget_history();
  // Index 5 lies outside the three entries, so the current entry stays at 1. The call still
  // succeeds, reports and saves, but sends no play event.
  a = call("playlist_select", {{"index", 5}});
  EXPECT_EQ(a.value["current"], 1);
  EXPECT_EQ(timeline(), (std::vector<std::string>{"playlist:current", "save"}));
  EXPECT_EQ(fw.emitted()[0].payload, R"({"current":1,"path":"t1"})");

  forget_history();
  a = call("playlist_select", {{"index", 2}});
  EXPECT_EQ(a.value["current"], 2);
  EXPECT_EQ(timeline(), (std::vector<std::string>{"playlist:current", "save", "playlist:play"}));
}

TEST_F(PlaylistTest, RemoveAdjustsTheCurrentIndex) {
  // Removing an entry before the current one shifts its index down, here from 3 to 2. Removing the
  // current entry leaves none current; its neighbour does not take over.
  struct Case {
    std::size_t index;
    std::optional<std::size_t> current;
    std::size_t left;
    std::optional<std::size_t> after;
  } cases[] = {
      {1, 3, 3, 2},                       // before the current entry
      {3, 3, 3, std::nullopt},            // the current entry itself
      {3, 1, 3, 1},                       // after it
      {7, 3, 4, 3},                       // out of range: nothing removed
      {0, std::nullopt, 3, std::nullopt}, // no current entry
  };
  for (const auto& c : cases) {
    playlist->replace(entries(4), c.current);
    forget_history();
    auto a = call("playlist_remove", {{"index", c.index}});
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.value["entries"].size(), c.left) << c.index;
    EXPECT_EQ(a.value["current"], c.after ? Json(*c.after) : Json(nullptr)) << c.index;
    // Holds for the out-of-range case too: a removal that changes nothing still saves and
    // broadcasts.
    EXPECT_EQ(timeline(), (std::vector<std::string>{"save", "playlist:changed"}));
  }
  // The index drops from 1 to 0 but must still point at the same entry, t1.
  playlist->replace(entries(4), 1);
  call("playlist_remove", {{"index", 0}});
  EXPECT_EQ(playlist->snapshot().entries[*playlist->snapshot().current].path, "t1");
}

TEST_F(PlaylistTest, ClearKeepsTheNameOfTheRemoteList) {
  playlist->replace(entries(3), 1);
  // Must come after replace, which clears the name.
  playlist->set_name("Radio");
  auto a = call("playlist_clear");
  EXPECT_EQ(a.value.dump(), R"({"entries":[],"current":null,"name":"Radio"})");
  EXPECT_EQ(timeline(), (std::vector<std::string>{"save", "playlist:changed"}));
}

TEST_F(PlaylistTest, BadIndexArgumentsAreRefusedBeforeAnything) {
  playlist->replace(entries(3), 1);
  // An index must be a whole number that is not negative. These fail the call, unlike a
  // well-formed index past the end, which is accepted and changes nothing.
  for (Json bad : {Json(-1), Json(1.5), Json("1"), Json(nullptr)}) {
    EXPECT_FALSE(call("playlist_select", {{"index", bad}}).ok) << bad.dump();
    EXPECT_FALSE(call("playlist_remove", {{"index", bad}}).ok) << bad.dump();
  }
  EXPECT_FALSE(call("playlist_remove").ok);
  // A refused call neither saves nor sends an event.
  EXPECT_TRUE(timeline().empty());
  EXPECT_EQ(playlist->snapshot().entries.size(), 3u);
}

}  // namespace
}  // namespace nuvra

namespace nuvra {
namespace {
using testing::PlaylistTest;
TEST_F(PlaylistTest, EveryQueueCommandIsKnownToTheDispatcher) {
  EXPECT_TRUE(table.problems().empty());
  // Counts every command in the table, so this number has to change whenever one is added or
  // removed.
  EXPECT_EQ(table.names().size(), 8u);
}
}  // namespace
}  // namespace nuvra
