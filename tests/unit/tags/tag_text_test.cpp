/*
 * Pins the text rules behind tags: how a caption is built, how digits, years and tracks are taken
 * from loose text, and how container keys map to the six fields. No media file is opened, since
 * the container reader is a lambda that records how it was called.
 */
#include <gtest/gtest.h>

#include "tags/files/container_tags.h"
#include "tags/files/text.h"

using namespace nuvra;

TEST(TagText, Captions) {
  // Artist and title are joined by a dash, and a title can stand alone, but an artist without a
  // title gives way to the file stem. Only the last extension is cut, so "Song.live.flac" gives
  // "Song.live". A byte that is not UTF-8 becomes U+FFFD.
  struct Case {
    Tags tags;
    std::string path, caption;
  } cases[] = {
      {{" A ", " T ", "", "", "", ""}, "/m/x.mp3", "A \xE2\x80\x94 T"},
      {{"", "T", "", "", "", ""}, "/m/x.mp3", "T"},
      {{"   ", "\xE3\x80\x80", "", "", "", ""}, "/m/Song.flac", "Song"},  // ideographic space
      {{"A", "", "", "", "", ""}, "/m/Song.live.flac", "Song.live"},
      {{}, "/m/bad\xFFname.mp3", "bad\xEF\xBF\xBDname"},
      {{}, "/", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(tag_caption(c.tags, c.path), c.caption) << c.path;
}

TEST(TagText, DigitsYearAndTrack) {
  EXPECT_EQ(digits_only("2019-05-01", 4), "2019");
  // The limit applies before the filter: the first four characters are "c", ".", a space and "1",
  // which leaves one digit.
  EXPECT_EQ(digits_only("c. 1990", 4), "1");
  EXPECT_EQ(digits_only("\xC5\x82" "123", 4), "123");  // counts characters, not bytes
  EXPECT_EQ(year_from_text("\xC2\xA0" "2001-02"), "2001");
  EXPECT_EQ(year_from_text("99"), std::nullopt);
  EXPECT_EQ(track_from_text("007"), "7");
  EXPECT_EQ(track_from_text("++1"), std::nullopt);
  // The largest unsigned 32-bit number is still accepted.
  EXPECT_EQ(track_from_text("4294967295"), "4294967295");
  EXPECT_EQ(track_from_text(""), std::nullopt);
}

TEST(ContainerTags, KeyListsTrimsAndCase) {
  // A blank value does not block the next key: "ARTIST" gives way to "performer", and the empty
  // "ALBUM" to "album". "DATE_RELEASED" wins over "DATE".
  ContainerTags tags = {{"ARTIST", "  "},        {"performer", "X"},  {"DATE_RELEASED", "2019-01-01"},
                        {"DATE", "1800"},        {"PART_NUMBER", " 3/12 "}, {"Title", " T "},
                        {"ALBUM", ""},           {"album", "B"}};
  Tags t = tags_from_container(tags);
  EXPECT_EQ(t, (Tags{"X", "T", "B", "2019", "", "3/12"}));
  EXPECT_EQ(container_tag_value(tags, {"GENRE"}), std::nullopt);
}

TEST(ContainerTags, OnlyAudioContainerExtensionsTakeTheRoad) {
  std::vector<std::string> hints;
  const ContainerTagReader reader = [&](const std::string&, const std::string& hint) -> std::optional<ContainerTags> {
    hints.push_back(hint);
    return ContainerTags{{"ARTIST", "X"}};
  };
  EXPECT_EQ(read_container_tags("/m/a.MKA", reader).artist, "X");
  EXPECT_EQ(read_container_tags("/m/a.webm", reader).artist, "X");
  EXPECT_EQ(read_container_tags("/m/a.mkv", reader).artist, "");
  EXPECT_EQ(read_container_tags("/m/a.\xFF", reader).artist, "");
  // The reader gets the extension in lower case, and is not called at all for mkv or the broken
  // extension.
  EXPECT_EQ(hints, (std::vector<std::string>{"mka", "webm"}));
  EXPECT_EQ(read_container_tags("/m/a.mka", nullptr).artist, "");  // no reader: empty tags
}
