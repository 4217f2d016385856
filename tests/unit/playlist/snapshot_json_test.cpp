#include <gtest/gtest.h>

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

}  // namespace
}  // namespace nuvra
