/*
 * Runs tag writing, the caption repair and the tag commands against a real one-second FLAC made by
 * ffmpeg, and checks what reaches the play queue. Each test gets a new App over a fake framework,
 * holding a Playlist and a save hook that only counts. The effects are read back in three places:
 * the titles in a queue snapshot, the number of "playlist:changed" events and the number of saves.
 * Without a working ffmpeg command the tests stop in SetUp.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/core/app.h"
#include "fixtures.h"
#include "platform/fake/fake_framework.h"
#include "platform/log.h"
#include "playlist/playlist.h"
#include "tags/commands.h"
#include "tags/files/read_tags.h"
#include "tags/write_tags.h"

using namespace nuvra;
using fixtures::shell_word;

namespace {

class TagQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    app.manage(std::make_shared<Playlist>());
    app.provide(SaveRequests{[this] { ++saves; }});
    song = dir.file("song.flac");
    // The tone gives the file an audio stream to carry artist A and title T, which later tests
    // rely on. A fatal failure here keeps the test body from running.
    ASSERT_TRUE(fixtures::run("ffmpeg -v error -f lavfi -i sine=d=1 -metadata ARTIST=A -metadata TITLE=T -y " +
                              shell_word(song)));
  }
  Playlist& queue() { return app.state<Playlist>(); }
  int changed_events() {
    int n = 0;
    for (auto& e : fw.emitted()) n += e.event == "playlist:changed";
    return n;
  }
  Answer call(const std::string& name, Json args) {
    // The table is built anew for each call. The name must be one that register_tags_commands
    // adds, because the result of find is dereferenced at once.
    CommandTable table;
    register_tags_commands(table);
    Call c(app, name, "playlist", std::move(args));
    return (*table.find(name))(c);
  }

  fixtures::TempDir dir;
  platform::FakeFramework fw;
  // Declared after fw, which it is built from, so fw exists first and is destroyed later.
  App app{fw};
  int saves = 0;
  std::string song;
};

}  // namespace

TEST_F(TagQueue, WriteRetitlesEveryEntryOfTheFile) {
  // The file stands on both sides of an unrelated entry, so a search that stops at its first match
  // would leave entries[2] stale.
  queue().replace({{song, "old", 1, EntrySource::Local},
                   {dir.file("other.flac"), "other", 1, EntrySource::Local},
                   {song, "old too", 1, EntrySource::Local}},
                  std::nullopt);
  auto caption = write_tags(app, song, Tags{" New ", "Name", "", "", "", ""});
  ASSERT_TRUE(caption.ok()) << caption.error();
  EXPECT_EQ(*caption, "New \xE2\x80\x94 Name");
  auto entries = queue().snapshot().entries;
  EXPECT_EQ(entries[0].title, *caption);
  EXPECT_EQ(entries[1].title, "other");
  EXPECT_EQ(entries[2].title, *caption);
  // Two titles changed, yet the listeners get one event and the state is saved once for the whole
  // batch.
  EXPECT_EQ(changed_events(), 1);
  EXPECT_EQ(saves, 1);
}

TEST_F(TagQueue, FailedWriteTouchesNothing) {
  // The entry has the same path as the failing write, so a retitle done before the file is opened
  // would show here.
  queue().replace({{"https://example.invalid/a.mp3", "web", 0, EntrySource::Stream}}, 0);
  auto r = write_tags(app, "https://example.invalid/a.mp3", Tags{"a", "b", "", "", "", ""});
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("nie mogę otworzyć pliku: "));
  EXPECT_EQ(queue().snapshot().entries[0].title, "web");
  EXPECT_EQ(changed_events(), 0);
  EXPECT_EQ(saves, 0);
}

TEST_F(TagQueue, CaptionFixChangesOnlyWhatDiffers) {
  // The first title already equals the caption made from the tags A and T, so the first repair has
  // nothing to announce or save.
  queue().replace({{song, "A \xE2\x80\x94 T", 1, EntrySource::Local},
                   {"https://youtu.be/x", "video", 0, EntrySource::Youtube}},
                  std::nullopt);
  const auto filter = log::filter();
  // The summary looked for below is logged at Info. The old filter is put back at the end, as it
  // outlives this test.
  log::set_filter(log::Level::Info);
  log::capture(true);
  fix_tag_captions(app);
  EXPECT_EQ(changed_events(), 0);
  EXPECT_EQ(saves, 0);

  queue().replace({{song, "stale", 1, EntrySource::Local},
                   {dir.file("Deleted Song.mp3"), "was here", 1, EntrySource::Local},
                   {"https://youtu.be/x", "video", 0, EntrySource::Youtube}},
                  std::nullopt);
  fix_tag_captions(app);
  auto entries = queue().snapshot().entries;
  EXPECT_EQ(entries[0].title, "A \xE2\x80\x94 T");
  EXPECT_EQ(entries[1].title, "Deleted Song");
  EXPECT_EQ(entries[2].title, "video");
  EXPECT_EQ(changed_events(), 1);
  EXPECT_EQ(saves, 1);
  // Two of the three entries differ: the stale one and the deleted one. The YouTube title is left
  // alone.
  EXPECT_NE(log::captured().find("podpisy ze znaczników: poprawiono 2"), std::string::npos);
  log::capture(false);
  log::set_filter(filter);
}

TEST_F(TagQueue, Commands) {
  Answer read = call("tags_read", Json{{"path", song}});
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.value.dump(), R"({"artist":"A","title":"T","album":"","year":"","genre":"","track":""})");
  // A missing file is answered with six empty fields.
  read = call("tags_read", Json{{"path", dir.file("nope.flac")}});
  EXPECT_EQ(read.value.dump(), R"({"artist":"","title":"","album":"","year":"","genre":"","track":""})");

  // Compared after both refusals, to prove that a wrongly typed tag is caught before the file is
  // touched.
  const std::string before = fixtures::bytes_of(song);
  Answer bad = call("tags_write", Json{{"path", song}, {"tags", {{"year", 1999}}}});
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.error.find("tags"), std::string::npos);
  bad = call("tags_write", Json{{"path", song}, {"tags", {{"title", nullptr}}}});
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(fixtures::bytes_of(song), before);

  // A field left out is written as empty, so artist A disappears and the caption is the title
  // alone. The unknown key "comment" is skipped.
  Answer ok = call("tags_write", Json{{"path", song}, {"tags", {{"title", "X"}, {"comment", "ignored"}}}});
  ASSERT_TRUE(ok.ok) << ok.error;
  EXPECT_EQ(ok.value, "X");
  EXPECT_EQ(read_tags(song), (Tags{"", "X", "", "", "", ""}));

  ok = call("tags_write", Json{{"path", song}, {"tags", Json::object()}});
  ASSERT_TRUE(ok.ok);
  EXPECT_EQ(ok.value, "song");  // every field removed: the file stem
}
