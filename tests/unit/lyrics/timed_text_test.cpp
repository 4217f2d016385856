/*
 * Checks the parsers that turn LRC and SRT text into lyric lines, and the JSON of the resulting
 * sheet. parse_timestamp is tested by itself; parse_lrc and parse_srt are tested for what they do
 * with tags, cues, damaged times and order. Both give no sheet when no line comes out, and timed
 * lines come back sorted by time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lyrics/lyrics_sheet.h"
#include "lyrics/timed_text.h"

namespace nuvra::lyrics {
namespace {

using Lines = std::vector<LyricLine>;

// A refused text becomes an empty list, so the tables can hold it as a plain value.
Lines lrc(const std::string& text) {
  auto sheet = parse_lrc(text, "file", "/m/a.flac", "A", "T");
  return sheet ? sheet->lines : Lines{};
}

LyricLine at(double t, std::string text) { return {t, std::move(text)}; }
constexpr double kInf = std::numeric_limits<double>::infinity();
LyricLine plain(std::string text) { return {std::nullopt, std::move(text)}; }

// One colon separates minutes from seconds, and two add hours: "1:02:03,5" is 3600 + 120 + 3.5 =
// 3723.5. Seconds must stay below 60, but minutes need not, so "75:00" is 4500. 1e308 hours
// overflow to infinity when turned into seconds.
TEST(Timestamp, ReadsMinutesHoursAndCommas) {
  struct Case {
    const char* text;
    std::optional<double> seconds;
  } cases[] = {
      {"00:12.34", 12.34}, {"1:02:03,5", 3723.5}, {"75:00", 4500}, {"+1:00", 60},
      {"00:60", std::nullopt}, {"-1:00", std::nullopt}, {" 00:12", std::nullopt}, {"00:12 ", std::nullopt},
      {"12", std::nullopt}, {"1:2:3:4", std::nullopt}, {"a:00", std::nullopt}, {"00:nan", std::nullopt},
      // An infinite time reads; a time that is not a number could not be ordered.
      {"inf:00", kInf}, {"1e308:00:00", kInf}, {"INFINITY:00:00", kInf}, {"nan:00:00", std::nullopt},
      {"-inf:inf:00", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = parse_timestamp(c.text);
    ASSERT_EQ(got.has_value(), c.seconds.has_value()) << c.text;
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.seconds) << c.text;
    }
  }
}

// The offset is in milliseconds and is added: +500 moves 1 s to 1.5, and -2000 would give -1,
// which is held at 0. Its name is case-sensitive, so "OFFSET" has no effect. Angle brackets vanish
// only around a time, so <b> stays. A stamp that does not read leaves its line as plain text,
// which is then dropped if another line has a time. Equal times keep their order in the text.
TEST(Lrc, TagsOffsetsAndInlineTimes) {
  struct Case {
    std::string text;
    Lines lines;
  } cases[] = {
      {"[00:12.34]Hello", {at(12.34, "Hello")}},
      {"[00:12.34][00:45.00]Chorus", {at(12.34, "Chorus"), at(45, "Chorus")}},
      {"[00:12.34] [00:45.00] Chorus", {at(12.34, "Chorus"), at(45, "Chorus")}},
      {"[offset:+500]\n[00:01.00]a", {at(1.5, "a")}},
      {"[offset:-2000]\n[00:01.00]a", {at(0, "a")}},
      {"[00:05.00]<00:05.10>Word <00:05.60>by word", {at(5, "Word by word")}},
      {"a <b>c</b>", {plain("a <b>c</b>")}},
      {"[00:30.00]", {at(30, "")}},
      {"[00:75.00]x", {plain("[00:75.00]x")}},
      {"[00:75.00]x\n[00:01.00]y", {at(1, "y")}},
      {"[ 00:12.00]x", {plain("[ 00:12.00]x")}},
      {"[00:12.00 ]x", {plain("[00:12.00 ]x")}},
      {"[ar:Someone]\n[AR:Someone]\n[length: 03:45]\n\n", {}},
      {"[OFFSET:+500]\n[00:01.00]a", {at(1, "a")}},
      {"[la:pl]\nline", {plain("[la:pl]"), plain("line")}},
      {"\xEF\xBB\xBF[00:01.00]bom", {at(1, "bom")}},
      {"one\r\ntwo\r\n", {plain("one"), plain("two")}},
      {"[00:09.00]late\n[00:02.00]early\n[00:02.00]same", {at(2, "early"), at(2, "same"), at(9, "late")}},
      {"x <00:01.00", {plain("x <00:01.00")}},
  };
  for (const auto& c : cases) EXPECT_EQ(lrc(c.text), c.lines) << c.text;
  auto sheet = parse_lrc("[00:01.00]a\nplain", "lrclib", "k", "A", "T");
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(sheet->synced);
  EXPECT_EQ(sheet->source, "lrclib");
  EXPECT_EQ(sheet->status, "ok");
  EXPECT_EQ(sheet->lines.size(), 1u) << "untimed lines go once a line has a time";
  EXPECT_FALSE(parse_lrc("", "file", "k", "", "")) << "no line, no sheet";
}

// A line stamped with an infinite time stays: after every other line, and without a time for the
// window, which can neither show nor seek to it.
TEST(Lrc, AnInfiniteTimeIsTheLastLineWrittenWithoutATime) {
  // In the second text the offset leaves infinity unchanged, and sorting moves the line from the
  // middle to the end.
  for (const char* text : {"[inf:00.00]forever\n[00:01.00]a\n[00:02.00]b", "[offset:+500]\n[00:01.00]a\n[0:inf:00]forever\n[00:02.00]b"}) {
    auto sheet = parse_lrc(text, "file", "k", "A", "T");
    ASSERT_TRUE(sheet) << text;
    ASSERT_EQ(sheet->lines.size(), 3u) << text;
    EXPECT_EQ(sheet->lines.back(), at(kInf, "forever")) << text;
    EXPECT_EQ(to_json(*sheet)["lines"][2].dump(), R"({"at":null,"text":"forever"})") << text;
  }
  // The end of a cue is not checked, so "x" will do. The cue whose start is not a number is lost
  // with its text.
  auto srt = parse_srt("1\n00:00:05,000 --> x\nlate\n\n2\ninf:00:00,000 --> x\nnever\n\n3\nnan:00:00,000 --> x\nlost", "k", "A", "T");
  ASSERT_TRUE(srt);
  EXPECT_EQ(srt->lines, (Lines{at(5, "late"), at(kInf, "never")}));
}

TEST(Lrc, KeepsAtMostTenThousandTimedLines) {
  std::string text;
  // Line i stands at 100 + i / 60 minutes and i % 60 seconds, so times rise by one second from 100
  // * 60 = 6000.
  for (int i = 0; i < 12000; ++i) text += "[" + std::to_string(100 + i / 60) + ":" + std::to_string(i % 60) + "]x\n";
  auto lines = lrc(text);
  ASSERT_EQ(lines.size(), 10000u);  // only the first 10,000 lines are read
  EXPECT_DOUBLE_EQ(*lines.front().at, 6000);
}

// A blank line ends a cue. Its number may be missing, and its text lines are trimmed and joined
// with a space. A cue with an unreadable start or no text is dropped. Cues are sorted by start, so
// the one at 2.5 comes before the one at 7.
TEST(Srt, CuesBlocksAndOrder) {
  struct Case {
    std::string text;
    Lines lines;
  } cases[] = {
      {"1\n00:00:01,000 --> 00:00:04,000\nHello\nworld", {at(1, "Hello world")}},
      {"00:00:01,000 --> 00:00:04,000\nHello\nworld", {at(1, "Hello world")}},
      {"2\nxx --> 00:00:09,000\nHi", {}},
      {"3\n00:00:05,000 --> 00:00:06,000", {}},
      {"\xEF\xBB\xBF" "1\r\n00:00:07,000 --> 00:00:08,000\r\nlate\r\n\r\n\r\n"
       "2\r\n00:00:02,500 --> 00:00:03,000\r\n  early  \r\n",
       {at(2.5, "early"), at(7, "late")}},
  };
  for (const auto& c : cases) {
    auto sheet = parse_srt(c.text, "k", "A", "T");
    EXPECT_EQ(sheet ? sheet->lines : Lines{}, c.lines) << c.text;
    if (sheet) {
      EXPECT_TRUE(sheet->synced);
      EXPECT_EQ(sheet->source, "file");
    }
  }
}

TEST(Sheet, StatusSheetsAndTheirJson) {
  for (const char* word : {"empty", "youtube", "not-found", "missing-tags", "instrumental"}) {
    auto s = lyrics_status(word, "/a.mp3", "Ar", "Ti");
    EXPECT_TRUE(s.lines.empty());
    EXPECT_FALSE(s.synced);
    EXPECT_EQ(s.source, "");
  }
  EXPECT_EQ(to_json(lyrics_status("youtube", "https://youtu.be/x", "", "Clip")).dump(),
            R"({"track_key":"https://youtu.be/x","artist":"","title":"Clip","lines":[],"synced":false,"source":"","status":"youtube"})");
  LyricsSheet s = lyrics_status("ok", "k", "", "");
  // JSON has no number for infinity, so that time is written as null, just like a missing one.
  s.lines = {at(std::numeric_limits<double>::infinity(), "x"), plain("y")};
  EXPECT_EQ(to_json(s)["lines"].dump(), R"([{"at":null,"text":"x"},{"at":null,"text":"y"}])");
}

}  // namespace
}  // namespace nuvra::lyrics
