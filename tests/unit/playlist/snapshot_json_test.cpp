#include <gtest/gtest.h>

#include <limits>

#include "playlist/playlist_snapshot.h"

namespace nuvra {
namespace {

TEST(SnapshotJson, EmptyQueueAndCurrentPayload) {
  PlaylistSnapshot s;
  EXPECT_EQ(to_json(s).dump(), R"({"entries":[],"current":null,"name":null})");
  s.entries.push_back(Entry{"a.mp3", "A", 1, EntrySource::Local});
  s.current = 3;  // out of range: the payload keeps the index but has no path
  EXPECT_EQ(to_json(current_of(s)).dump(), R"({"current":3,"path":null})");
  s.current = 0;
  s.name = "Rock";
  EXPECT_EQ(to_json(current_of(s)).dump(), R"({"current":0,"path":"a.mp3"})");
  EXPECT_EQ(to_json(s)["name"], "Rock");
}

// The text written directly is the compact dump of the Json form, whatever the entries hold.
TEST(SnapshotJson, TheDirectTextIsTheCompactDump) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  PlaylistSnapshot s;
  EXPECT_EQ(*to_json_text(s), to_json(s).dump());
  s.entries = {
      Entry{"/muzyka/Łąka \"1\".mp3", "Ala — \\ma\\ kota\t/\n\r\b\f\x01\x1f\x7f ✓ 🎵", 2, EntrySource::Local},
      Entry{"https://radio.example/live#live", "", 0.1, EntrySource::Stream},
      Entry{"spotify:track:1", "x", 1e21, EntrySource::Spotify},
      Entry{"https://youtu.be/x", "y", 1000000.0, EntrySource::Youtube},
      Entry{"z", "z", nan, EntrySource::Local},
      Entry{"w", "w", 1.5e-7, EntrySource::Local},
  };
  s.current = 4;
  s.name = "Lista \"ulubione\"";
  EXPECT_EQ(*to_json_text(s), to_json(s).dump());
  s.name.reset();
  s.current.reset();
  EXPECT_EQ(*to_json_text(s), to_json(s).dump());

  s.entries[1].title = "zły \xff bajt";
  EXPECT_FALSE(to_json_text(s));
  s.entries[1].title = "y";
  s.name = "\xc0\x80";  // an overlong form
  EXPECT_FALSE(to_json_text(s));
}

// A queue sent again after every change: each text is the dump of that snapshot, whether the
// change added entries at the end (only they are written), changed one the last text held,
// shortened the queue, or could not be written.
TEST(SnapshotJson, TheGrowingTextIsTheDumpOfEverySnapshot) {
  auto entry = [](int i) {
    return Entry{"/m/" + std::to_string(i) + ".mp3", "Utwór " + std::to_string(i), 1.5 * i, EntrySource::Local};
  };
  auto queue = [&](int n) {
    PlaylistSnapshot s;
    for (int i = 0; i < n; ++i) s.entries.push_back(entry(i));
    return s;
  };
  struct Step {
    const char* what;
    PlaylistSnapshot s;
    bool written;
  };
  PlaylistSnapshot retitled = queue(4);
  retitled.entries[1].title = "inny";
  PlaylistSnapshot named = retitled;
  named.entries.push_back(entry(9));
  named.current = 4;
  named.name = "Lista";
  PlaylistSnapshot broken = queue(6);
  broken.entries[5].title = "zły \xff bajt";
  const std::vector<Step> steps = {
      {"empty", queue(0), true},         {"first batch", queue(2), true}, {"grown", queue(4), true},
      {"retitled inside", retitled, true}, {"grown, named", named, true},   {"shortened", queue(1), true},
      {"not UTF-8", broken, false},      {"after the failure", queue(7), true},
  };
  GrowingSnapshotText text;
  for (const auto& step : steps) {
    auto written = text.text(step.s);
    ASSERT_EQ(bool(written), step.written) << step.what;
    if (written) {
      EXPECT_EQ(*written, to_json(step.s).dump()) << step.what;
    }
  }
}

}  // namespace
}  // namespace nuvra
