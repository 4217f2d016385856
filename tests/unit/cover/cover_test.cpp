/*
 * Checks which picture of a folder is taken as the cover and how it becomes a base64 data URL. The
 * choice is tested on listings held in memory, where names and sizes can be set freely. The
 * reading tests build real files in a temporary folder, because size limits, links and special
 * files need a file system, and pass the path of the audio file, not of the picture. Having no
 * cover is an empty optional throughout.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <sys/stat.h>

#include "cover/cover_choice.h"
#include "cover/read_cover.h"
#include "fixtures.h"

using namespace nuvra;

namespace {
std::optional<std::string> chosen(const std::string& stem, std::vector<FolderEntry> listing) {
  // The result is an index into the listing, turned into a name so that a failed case can be read.
  auto i = choose_cover(stem, listing);
  if (!i) return std::nullopt;
  return listing[*i].name;
}
void touch(const std::string& path, const std::string& bytes = "img") {
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before a test reads it. An existing file is overwritten.
  std::ofstream(path, std::ios::binary) << bytes;
}
}  // namespace

TEST(CoverChoice, RankTableAndTieBreaks) {
  // A picture named like the song wins over cover.png, whatever its case. Of song.jpg and
  // song.png, and of cover.jpg and Cover.png, the name later in byte order wins. An unranked name
  // counts only as the sole usable picture: scan01.jpg alone is taken, two scans give nothing, and
  // an oversized cover.jpg drops out, leaving scan.png alone.
  struct Case {
    std::vector<FolderEntry> listing;
    std::optional<std::string> expected;
  } cases[] = {
      {{{"Song.flac", 9}, {"cover.png", 1}, {"SONG.jpg", 1}}, "SONG.jpg"},
      {{{"Front.JPG", 1}, {"folder.png", 1}}, "folder.png"},
      {{{"song.jpg", 1}, {"song.png", 1}}, "song.png"},
      {{{"cover.jpg", 1}, {"Cover.png", 1}}, "cover.jpg"},
      {{{"art.jpg", 1}, {"okladka.jpg", 1}, {"albumartsmall.gif", 1}}, "albumartsmall.gif"},
      {{{"scan01.jpg", 1}}, "scan01.jpg"},
      {{{"scan01.jpg", 1}, {"scan02.jpg", 1}}, std::nullopt},
      {{{"cover.jpg", kMaxCoverBytes + 1}, {"scan.png", 1}}, "scan.png"},
      {{{"cover.jpg", kMaxCoverBytes}}, "cover.jpg"},
      {{{"ok\xC5\x82" "adka.jpg", 1}, {"x.png", 1}}, std::nullopt},
      {{{"cover.tiff", 1}}, std::nullopt},
      {{{"notes.txt", 1}, {"a.bmp", 1}}, "a.bmp"},
  };
  for (const auto& c : cases) {
    std::string names;
    for (const auto& e : c.listing) names += e.name + " ";
    EXPECT_EQ(chosen("song", c.listing), c.expected) << names;
  }
}

TEST(CoverChoice, MimeTypesAndLowerCasing) {
  EXPECT_EQ(cover_mime_type("png"), "image/png");
  EXPECT_EQ(cover_mime_type("webp"), "image/webp");
  EXPECT_EQ(cover_mime_type("avif"), "image/avif");
  EXPECT_EQ(cover_mime_type("jpeg"), "image/jpeg");
  // An unknown extension falls back to JPEG.
  EXPECT_EQ(cover_mime_type("xyz"), "image/jpeg");
  // The literals are split because a hex escape would swallow the following A as another digit.
  EXPECT_EQ(lower_text("Ok\xC5\x81" "ADKA"), "ok\xC5\x82" "adka");
}

TEST(ReadCover, FromAFolderOnDisk) {
  fixtures::TempDir dir;
  touch(dir.file("Song.flac"), "audio");
  touch(dir.file("cover.WebP"), "\x01\x02\xff");
  touch(dir.file("x.txt"));
  // The bytes 01 02 ff become AQL/, which pins the standard base64 alphabet with its slash.
  EXPECT_EQ(read_cover(dir.file("Song.flac")), "data:image/webp;base64,AQL/");
  // Matches the stem of Song.flac apart from case, so it now outranks cover.WebP.
  touch(dir.file("song.JPEG"), "abcd");
  EXPECT_EQ(read_cover(dir.file("Song.flac")), "data:image/jpeg;base64,YWJjZA==");
}

TEST(ReadCover, SizeLimitIsExact) {
  fixtures::TempDir dir;
  touch(dir.file("a.mp3"));
  std::filesystem::resize_file(dir.file("a.mp3"), 1);
  touch(dir.file("cover.png"));
  // One byte over the limit hides the picture; the exact limit shows it.
  std::filesystem::resize_file(dir.file("cover.png"), kMaxCoverBytes + 1);
  EXPECT_EQ(read_cover(dir.file("a.mp3")), std::nullopt);
  std::filesystem::resize_file(dir.file("cover.png"), kMaxCoverBytes);
  auto url = read_cover(dir.file("a.mp3"));
  ASSERT_TRUE(url);
  const std::string prefix = "data:image/png;base64,";
  // Base64 writes 4 characters per started group of 3 bytes, so 16,777,216 characters are
  // 4,194,304 groups, or at most 12,582,912 bytes.
  EXPECT_EQ(url->size(), prefix.size() + 16'777'216u);
}

TEST(ReadCover, NothingToShow) {
  fixtures::TempDir dir;
  touch(dir.file("a.mp3"));
  std::filesystem::create_directory(dir.file("cover.jpg"));  // unreadable as a file: logged, null
  for (const std::string& p : {std::string("https://example.invalid/radio"), dir.file("a.mp3"),
                               dir.file("missing/a.mp3"), std::string("/"), std::string("a.mp3")})
    EXPECT_EQ(read_cover(p), std::nullopt) << p;
}

// The chosen picture is opened as a regular file beneath the audio file's folder: a link that
// leads out of it (to /proc, to a file beside the folder) shows nothing, one inside it is followed.
TEST(ReadCover, LinksOutOfTheFolderAndSpecialFilesShowNothing) {
  fixtures::TempDir dir;
  const std::filesystem::path album = dir.path() / "album";
  std::filesystem::create_directories(album / "scans");
  touch(dir.file("outside.jpg"), "secret");
  touch((album / "scans" / "front.jpg").string(), "abcd");
  touch((album / "song.flac").string(), "audio");
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    std::optional<std::string> expected;
  } cases[] = {
      {"a link to /proc",
       [](const auto& p) { std::filesystem::create_symlink("/proc/self/environ", p); }, std::nullopt},
      {"a link out of the folder",
       [](const auto& p) { std::filesystem::create_symlink("../outside.jpg", p); }, std::nullopt},
      {"an absolute link to a file beside the folder",
       [&](const auto& p) { std::filesystem::create_symlink(dir.file("outside.jpg"), p); }, std::nullopt},
      {"a FIFO", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, std::nullopt},
      {"a link inside the folder",
       [](const auto& p) { std::filesystem::create_symlink("scans/front.jpg", p); },
       "data:image/jpeg;base64,YWJjZA=="},
  };
  for (const auto& c : cases) {
    const auto cover = album / "cover.jpg";
    // Removes the link itself, not its target, and does nothing on the first pass. Without it,
    // creating the next entry under the same name would fail.
    std::filesystem::remove(cover);
    c.make(cover);
    // The FIFO has no writer, so an ordinary blocking open would hang here instead of giving an
    // empty result.
    EXPECT_EQ(read_cover((album / "song.flac").string()), c.expected) << c.name;
  }
}
