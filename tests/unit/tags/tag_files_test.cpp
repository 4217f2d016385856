/*
 * Builds small audio files with ffmpeg, writes and reads their tags through the program's
 * functions, and checks the outcome with a second witness: ffprobe, TagLib, the raw bytes or the
 * file's status. Each test works in a temporary folder of its own. Most start from make_audio,
 * write kFull and compare what read_tags returns, so a mistake shared by the program's reader and
 * writer would show up only in the outside check. The failure tests look instead at the error text
 * and at what is left on disk. ffmpeg and ffprobe must be there to run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <thread>

#include <sys/stat.h>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include "common/json.h"
#include "fixtures.h"
#include "tags/files/read_tags.h"
#include "tags/files/write_tag_file.h"

using namespace nuvra;
using fixtures::shell_word;

namespace {

// The order is artist, title, album, year, genre, track. No field has outer blanks and the numbers
// are in the form the reader returns, so a round trip must give back an equal value; the ł makes
// the encoding count.
const Tags kFull{"Artysta", "Tytuł", "Album", "1999", "Rock", "7"};

// A one-second tone in the format of the extension, tags as ffmpeg's -metadata options.
std::string make_audio(const fixtures::TempDir& dir, const std::string& name,
                       const std::string& extra = "") {
  std::string path = dir.file(name);
  // Stays empty for the other extensions, where ffmpeg takes the default codec of the format.
  std::string codec;
  if (name.ends_with(".ogg")) codec = "-c:a libvorbis";
  if (name.ends_with(".opus")) codec = "-c:a libopus";
  if (name.ends_with(".m4a")) codec = "-c:a aac";
  if (name.ends_with(".wv")) codec = "-c:a wavpack";
  // bitexact: no encoder INFO chunk in WAV files, which ffprobe would read instead of the ID3 chunk
  EXPECT_TRUE(fixtures::run("ffmpeg -v error -f lavfi -i sine=d=1 -fflags +bitexact " + codec + " " + extra + " -y " +
                            shell_word(path)))
      << name;
  // The path is returned even when ffmpeg failed, since EXPECT_TRUE records the failure without
  // ending the test.
  return path;
}

// Format and stream tags as ffprobe reads them, keys lower-cased.
std::map<std::string, std::string> probed_tags(const std::string& path) {
  auto text = fixtures::output_of("ffprobe -v error -show_entries format_tags:stream_tags -of json " +
                                  shell_word(path));
  // With exceptions off, text that is not JSON gives a discarded value; it contains neither key,
  // so the map comes back empty.
  auto j = Json::parse(text, nullptr, false);
  std::map<std::string, std::string> out;
  auto take = [&](const Json& tags) {
    if (!tags.is_object()) return;
    for (auto& [k, v] : tags.items()) {
      std::string key = k;
      // The case of a key depends on the format, so one spelling lets the tests look all formats
      // up alike.
      std::transform(key.begin(), key.end(), key.begin(), ::tolower);
      out[key] = v.get<std::string>();
    }
  };
  // Format tags go in first, so a stream tag with the same key replaces them. Both are needed
  // because some containers, Ogg among them, carry their tags on the stream.
  if (j.contains("format")) take(j["format"].value("tags", Json()));
  if (j.contains("streams"))
    for (auto& s : j["streams"]) take(s.value("tags", Json()));
  return out;
}

}  // namespace

class TagRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(TagRoundTrip, WrittenFieldsReadBackHereAndByFfprobe) {
  fixtures::TempDir dir;
  std::string path = make_audio(dir, std::string("tone.") + GetParam());
  Tags written = kFull;
  written.artist = "  Artysta \t";  // stored without the surrounding white space
  ASSERT_TRUE(write_tags_to_file(path, written).ok());

  EXPECT_EQ(read_tags(path), kFull);
  auto probed = probed_tags(path);
  EXPECT_EQ(probed["artist"], "Artysta");
  EXPECT_EQ(probed["title"], "Tytuł");
  EXPECT_EQ(probed["album"], "Album");
  EXPECT_EQ(probed["genre"], "Rock");
  // count asks without adding the key, which operator[] would do.
  std::string date = probed.count("date") ? probed["date"] : probed["year"];  // APEv2 has "Year" only
  EXPECT_EQ(date.substr(0, 4), "1999");
  std::string track = probed.count("track") ? probed["track"] : probed["tracknumber"];
  // Drops a total such as the "/12" in "7/12"; without a slash, find gives npos and the whole text
  // stays.
  EXPECT_EQ(track.substr(0, track.find('/')), "7");

  // A second write with empty fields removes those items.
  ASSERT_TRUE(write_tags_to_file(path, Tags{"", "Inny", "", " ", "", ""}).ok());
  // The genre was written as a single blank, which counts as empty and removes the item too.
  EXPECT_EQ(read_tags(path), (Tags{"", "Inny", "", "", "", ""}));
  // A fresh map is needed: operator[] above may have added keys that the counts below would take
  // for tags in the file.
  probed = probed_tags(path);
  EXPECT_EQ(probed["title"], "Inny");
  EXPECT_EQ(probed.count("artist"), 0u);
  EXPECT_EQ(probed.count("date") + probed.count("year"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, TagRoundTrip,
                         ::testing::Values("mp3", "flac", "ogg", "opus", "m4a", "wav", "aiff", "wv"));

TEST(TagWrite, Id3v1IsReadWhenAloneAndKeptWhenId3v2IsAdded) {
  fixtures::TempDir dir;
  // Without an ID3v2 tag and a Xing frame from ffmpeg, the block appended below is the only tag in
  // the file.
  std::string path = make_audio(dir, "v1.mp3", "-id3v2_version 0 -write_xing 0");
  {
    // An ID3v1 tag is the last 128 bytes of the file: "TAG", then a title of 30 bytes from 3, the
    // artist from 33 (3 + 30), and the genre number in byte 127, where 255 means none.
    std::string v1(128, '\0');
    v1.replace(0, 3, "TAG");
    v1.replace(3, 4, "Song");
    v1.replace(33, 3, "Old");
    v1[127] = static_cast<char>(255);
    // The unnamed stream is closed at the end of this statement, so the tag is on disk before
    // TagLib opens the file.
    std::ofstream(path, std::ios::binary | std::ios::app) << v1;
  }
  {
    TagLib::MPEG::File f(path.c_str());
    ASSERT_TRUE(f.hasID3v1Tag());
    ASSERT_FALSE(f.hasID3v2Tag());
  }
  EXPECT_EQ(read_tags(path).artist, "Old");
  const std::string before = fixtures::bytes_of(path);
  ASSERT_TRUE(write_tags_to_file(path, kFull).ok());
  const std::string after = fixtures::bytes_of(path);
  // The old tag must stay byte for byte, still naming "Old" although the new one says "Artysta".
  EXPECT_EQ(after.substr(after.size() - 128), before.substr(before.size() - 128));
  EXPECT_EQ(after.substr(0, 3), "ID3");
  EXPECT_EQ(read_tags(path), kFull);  // the new primary tag is read first now
}

TEST(TagWrite, EmbeddedPicturesSurvive) {
  fixtures::TempDir dir;
  const std::string png = dir.file("c.png");
  ASSERT_TRUE(fixtures::run("ffmpeg -v error -f lavfi -i color=red:s=16x16 -frames:v 1 -y " + shell_word(png)));
  for (const char* ext : {"mp3", "flac"}) {
    std::string path = dir.file(std::string("pic.") + ext);
    ASSERT_TRUE(fixtures::run("ffmpeg -v error -f lavfi -i sine=d=1 -i " + shell_word(png) +
                              " -map 0 -map 1 -c:v png -disposition:v attached_pic -y " + shell_word(path)))
        << ext;
    // Runs ffprobe anew on each call. An attached picture is listed there as a video stream.
    auto streams = [&] {
      return fixtures::output_of("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 " + shell_word(path));
    };
    // Shows that the picture was there to begin with; otherwise the check after the write would
    // prove nothing.
    ASSERT_NE(streams().find("video"), std::string::npos) << ext;
    ASSERT_TRUE(write_tags_to_file(path, kFull).ok()) << ext;
    EXPECT_NE(streams().find("video"), std::string::npos) << ext;
    EXPECT_EQ(read_tags(path), kFull) << ext;
  }
}

TEST(TagWrite, FailuresNameTheStepAndLeaveTheFileAsItWas) {
  fixtures::TempDir dir;
  std::string good = make_audio(dir, "ok.flac");
  std::string garbage = dir.file("text.mp3");
  {
    std::ofstream(garbage) << "to nie jest dźwięk";
  }
  // The prefixes are Polish for "cannot open the file" and "cannot save the tags", and tell which
  // step gave up. Only the last row is a proper audio file, so only it gets as far as saving.
  struct Case {
    std::string path;
    std::string prefix;
    bool block_replace;  // the atomic writer's temporary name is taken by a folder
  } cases[] = {
      {"https://example.invalid/a.mp3", "nie mogę otworzyć pliku: ", false},
      {dir.file("missing.flac"), "nie mogę otworzyć pliku: ", false},
      {garbage, "nie mogę otworzyć pliku: ", false},
      {dir.file("nothing.xyz"), "nie mogę otworzyć pliku: ", false},
      {good, "nie mogę zapisać znaczników: ", true},
  };
  { std::ofstream(dir.file("nothing.xyz")) << "x"; }
  for (const auto& c : cases) {
    // A folder cannot be opened as a file to write, so the save fails before the original is
    // replaced.
    if (c.block_replace) std::filesystem::create_directory(c.path + ".tmp");
    const std::string before = fixtures::bytes_of(c.path);
    auto r = write_tags_to_file(c.path, kFull);
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_TRUE(r.error().starts_with(c.prefix)) << r.error();
    EXPECT_GT(r.error().size(), c.prefix.size()) << "the cause is named";
    EXPECT_EQ(fixtures::bytes_of(c.path), before) << c.path;
  }
}

TEST(TagWrite, WritesToOneFileAreSerialised) {
  fixtures::TempDir dir;
  std::string path = make_audio(dir, "busy.mp3");
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  // Eight threads with six writes each make 48 writes to one path, and not one may fail.
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      for (int k = 0; k < 6; ++k) {
        Tags t = kFull;
        t.title = "t" + std::to_string(i) + "-" + std::to_string(k);
        if (!write_tags_to_file(path, t).ok()) ++failures;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  Tags last = read_tags(path);
  // Any thread may finish last, so only the small "t" is certain; kFull's own title starts with a
  // capital.
  EXPECT_EQ(last.title.substr(0, 1), "t");
  EXPECT_EQ(last.artist, kFull.artist);
  // Decodes the whole file and, with -xerror, stops at the first error, so damaged audio fails
  // here even if the tags read well.
  EXPECT_TRUE(fixtures::run("ffmpeg -v error -xerror -i " + shell_word(path) + " -f null -"));
}

TEST(TagRead, YearAndTrackRulesOnVorbisComments) {
  // YEAR comes before DATE even when it is unusable, so "abcd" hides 2020. A year needs four
  // digits after any blanks: 99 gives nothing, " 1984x" gives 1984, and 0999 loses its zero. A
  // track is a positive number that may have a plus sign; 4294967296 is 2^32, one more than 32
  // bits hold.
  struct Case {
    std::string metadata;
    std::string year, track;
  } cases[] = {
      {"-metadata YEAR=abcd -metadata DATE=2020", "", ""},
      {"-metadata DATE=2020-05-03", "2020", ""},
      {"-metadata DATE=99", "", ""},
      {"-metadata DATE=0999", "999", ""},
      {"-metadata YEAR=' 1984x'", "1984", ""},
      {"-metadata TRACKNUMBER=07", "", "7"},
      {"-metadata TRACKNUMBER=+5", "", "5"},
      {"-metadata TRACKNUMBER=-1", "", ""},
      {"-metadata TRACKNUMBER=A1", "", ""},
      {"-metadata TRACKNUMBER=4294967296", "", ""},
  };
  fixtures::TempDir dir;
  int n = 0;
  for (const auto& c : cases) {
    std::string path = make_audio(dir, "y" + std::to_string(n++) + ".flac", c.metadata);
    Tags t = read_tags(path);
    EXPECT_EQ(t.year, c.year) << c.metadata;
    EXPECT_EQ(t.track, c.track) << c.metadata;
  }
}

TEST(TagWrite, YearGoesIntoBothVorbisItemsAndIntoTdrc) {
  fixtures::TempDir dir;
  // Both items start with an old year, so a write that updated only one would leave 1950 in the
  // other.
  std::string flac = make_audio(dir, "y.flac", "-metadata YEAR=1950 -metadata DATE=1950-01-01");
  ASSERT_TRUE(write_tags_to_file(flac, kFull).ok());
  auto probed = probed_tags(flac);
  EXPECT_EQ(probed["year"], "1999");
  EXPECT_EQ(probed["date"], "1999");
  std::string mp3 = make_audio(dir, "y.mp3");
  ASSERT_TRUE(write_tags_to_file(mp3, kFull).ok());
  TagLib::MPEG::File f(mp3.c_str());
  ASSERT_TRUE(f.hasID3v2Tag());
  EXPECT_EQ(f.ID3v2Tag()->frameListMap()["TDRC"].front()->toString().to8Bit(true), "1999");
}

TEST(TagRead, NothingReadableGivesEmptyFields) {
  fixtures::TempDir dir;
  std::string untagged = make_audio(dir, "plain.wav", "-fflags +bitexact");
  { std::ofstream(dir.file("junk.flac")) << "junk"; }
  // In turn: no such file, a FLAC name on junk, sound audio without tags, an address and a folder.
  // The reader has no error to report, so all of them look the same to the caller.
  for (const std::string& p : {dir.file("none.mp3"), dir.file("junk.flac"), untagged,
                               std::string("https://example.invalid/x.mp3"), dir.path().string()})
    EXPECT_EQ(read_tags(p), Tags{}) << p;
}

TEST(TagRead, EmbeddedLyrics) {
  fixtures::TempDir dir;
  // The line break is a real one inside the shell's quotes. It must come back too, so lyrics are
  // not trimmed as the other fields are.
  std::string with = make_audio(dir, "l.flac", "-metadata LYRICS='la la\n'");
  std::string without = make_audio(dir, "n.flac");
  EXPECT_EQ(read_embedded_lyrics(with), std::optional<std::string>("la la\n"));
  EXPECT_EQ(read_embedded_lyrics(without), std::nullopt);
  EXPECT_EQ(read_embedded_lyrics(dir.file("gone.flac")), std::nullopt);
}

// A FLAC file of a little over 4 GiB (its header and one second of audio, then a hole): the write
// keeps every byte after the tags, holes stay holes, and no length passes through 32 bits.
TEST(TagWrite, AFileOverFourGibibytesKeepsItsLengthAndItsTail) {
  fixtures::TempDir dir;
  const std::string path = make_audio(dir, "huge.flac");
  // 4 GiB is 4294967296 bytes, so a length cut to 32 bits would come out as just 200000. The 4 is
  // widened first because the shift would overflow an int.
  const std::uintmax_t length = (std::uintmax_t{4} << 30) + 200'000;
  // Growing the file this way adds zeros without writing them, which leaves a hole on file systems
  // that support one.
  std::filesystem::resize_file(path, length);
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(length - 8));
    f << "END-MARK";
  }
  ASSERT_TRUE(write_tags_to_file(path, kFull).ok());
  // The length can stay the same only because the new tags fit into the room the FLAC header
  // already had.
  EXPECT_EQ(std::filesystem::file_size(path), length);
  EXPECT_EQ(read_tags(path), kFull);
  std::ifstream f(path, std::ios::binary);
  f.seekg(static_cast<std::streamoff>(length - 8));
  std::string tail(8, '\0');
  f.read(tail.data(), 8);
  EXPECT_EQ(tail, "END-MARK");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // st_blocks counts units of 512 bytes really allocated, whatever the length says; the bound is
  // 64 MiB.
  EXPECT_LT(static_cast<std::uint64_t>(st.st_blocks) * 512, std::uint64_t{64} << 20) << "the hole was filled";
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

// Special files with an audio name are refused at once, never opened for reading or writing.
TEST(TagFiles, SpecialFilesAreRefusedWithoutWaiting) {
  fixtures::TempDir dir;
  const std::string fifo = dir.file("pipe.flac");
  // Opening a pipe for reading waits until someone opens it for writing, and nobody does here, so
  // a plain open would hang the test. /dev/zero opens at once but never ends.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string device = "/dev/zero";
  for (const std::string& path : {fifo, device}) {
    EXPECT_EQ(read_tags(path), Tags{}) << path;
    EXPECT_EQ(read_embedded_lyrics(path), std::nullopt) << path;
    auto r = write_tags_to_file(path, kFull);
    ASSERT_FALSE(r.ok()) << path;
    EXPECT_EQ(r.error(), "nie mogę otworzyć pliku: to nie jest zwykły plik") << path;
  }
  struct stat st {};
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  // A write that put a finished file in place of the path would have turned the pipe into a
  // regular file.
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
