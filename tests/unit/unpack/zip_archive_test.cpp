/*
 * Checks how names from a zip are turned into relative paths, and how entries are listed and read
 * from memory or from a file descriptor. The archives are built on the spot by make_zip, so each
 * oddity (a link mode, a DOS entry, a legacy name, a password) is set on purpose. Reads take an
 * upper limit in bytes, and several tests check that it holds even when the archive states a false
 * size.
 */
#include "unpack/zip_archive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "zip_maker.h"

namespace nuvra::unpack {
namespace {

using testing::make_zip;
using testing::ZipItem;

TEST(ZipSafePath, RefusesWhatClimbsOutOrStartsElsewhere) {
  // The result uses forward slashes and drops "." and empty parts. A ".." may cancel a part before
  // it ("a/../x" gives "x") but may not climb above the start, and a name with nothing left is
  // refused. Only a letter before the colon makes a drive, so "1:x" passes. The explicit length of
  // 7 keeps the zero byte inside its name.
  struct Case {
    std::string name;
    std::optional<std::string> safe;
  } cases[] = {
      {"skin.json", "skin.json"},
      {"a/b/c.png", "a/b/c.png"},
      {"a\\b\\c.png", "a/b/c.png"},
      {"MySkin\\bg.png", "MySkin/bg.png"},
      {"a/../x", "x"},
      {"./a//b", "a/b"},
      {"dir/", "dir/"},
      {"dir\\", "dir/"},
      {"../evil.png", std::nullopt},
      {"a/../../x", std::nullopt},
      {"..\\x", std::nullopt},
      {"/abs.png", std::nullopt},
      {"\\x", std::nullopt},
      {"//server/share/x", std::nullopt},
      {"\\\\?\\C:\\x", std::nullopt},
      {"C:x.png", std::nullopt},
      {"C:/x", std::nullopt},
      {"c:\\x", std::nullopt},
      {std::string("a\0b.png", 7), std::nullopt},
      {"bad\xff.png", std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
      {"a/..", std::nullopt},
      {"x:y/..", std::nullopt},
      {"1:x", "1:x"},
  };
  for (const auto& c : cases) EXPECT_EQ(zip_safe_path(c.name), c.safe) << c.name;
}

TEST(ZipEntryIsFolder, ByTheLastCharacter) {
  EXPECT_TRUE(zip_entry_is_folder("dir/"));
  EXPECT_TRUE(zip_entry_is_folder("dir\\"));
  // An empty name has no last character to look at and must answer false.
  EXPECT_FALSE(zip_entry_is_folder(""));
  EXPECT_FALSE(zip_entry_is_folder("a/b"));
}

TEST(ZipArchive, ReadsNamesSizesModesAndContentFromMemoryAndFromAFile) {
  const std::string big(300000, 'x');
  // In the octal modes the leading digits give the file type: 0120000 is a symbolic link and
  // 0100000 a regular file. The long entry is one repeated letter, so its packed size is far below
  // its real one.
  const std::string bytes = make_zip({
      {.name = "skin.json", .data = "{\"name\":\"a\"}"},
      {.name = "deep/big.png", .data = big},
      {.name = "stored.png", .data = "abc", .store = true},
      {.name = "link.png", .data = "../../etc/passwd", .unix_mode = 0120777},
      {.name = "plain.png", .data = "p", .unix_mode = 0100644},
      {.name = "dos.png", .data = "d", .msdos = true},
      {.name = "cp\x82.png", .data = "e"},
  });
  auto z = ZipArchive::open_bytes(bytes);
  ASSERT_TRUE(z) << z.error();
  ASSERT_EQ(z->entry_count(), 7u);
  auto e0 = z->entry(0);
  ASSERT_TRUE(e0);
  EXPECT_EQ(e0->name, "skin.json");
  EXPECT_EQ(e0->size, 12u);
  // The limit is a ceiling, not a demand: 12 bytes come back when 100 are allowed.
  EXPECT_EQ(z->read(0, 100).value(), "{\"name\":\"a\"}");
  EXPECT_EQ(z->entry(1)->size, big.size());
  // One byte more than the size is allowed, so surplus data at the end would show up in the
  // comparison.
  EXPECT_EQ(z->read(1, big.size() + 1).value(), big);
  EXPECT_EQ(z->read(1, 1000).value().size(), 1000u);  // never more than asked
  EXPECT_EQ(z->read(2, 10).value(), "abc");
  EXPECT_TRUE(z->entry(3)->is_link());
  EXPECT_FALSE(z->entry(4)->is_link());
  EXPECT_EQ(z->entry(4)->unix_mode, 0100644u);
  // A DOS entry carries no Unix mode. That is reported as absent, not as zero, and such an entry
  // is not a link.
  EXPECT_FALSE(z->entry(5)->unix_mode.has_value());
  EXPECT_FALSE(z->entry(5)->is_link());
  EXPECT_EQ(z->entry(6)->name, "cp\xc3\xa9.png");  // CP437 0x82 is "é"

  char path[] = "/tmp/nuvra-zip-XXXXXX";
  const int wfd = ::mkstemp(path);
  ASSERT_EQ(::write(wfd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(wfd);
  const int fd = ::open(path, O_RDONLY);
  auto zf = ZipArchive::open_fd(fd);
  ASSERT_TRUE(zf) << zf.error();
  EXPECT_EQ(zf->read(1, big.size() + 1).value(), big);
  char out[] = "/tmp/nuvra-zip-out-XXXXXX";
  const int ofd = ::mkstemp(out);
  // The limit cuts the 300000 bytes to 5000 here as well. The seek below confirms that the file
  // holds as many bytes as the answer says.
  EXPECT_EQ(zf->copy_to(1, ofd, 5000).value(), 5000u);
  EXPECT_EQ(::lseek(ofd, 0, SEEK_END), 5000);
  ::close(ofd);
  ::unlink(out);
  ::unlink(path);
}

TEST(ZipArchive, RefusesWhatIsNoArchiveOrDamaged) {
  EXPECT_FALSE(ZipArchive::open_bytes("this is not a zip archive at all"));
  EXPECT_FALSE(ZipArchive::open_bytes(""));
  // An encrypted entry fails when it is opened, not the archive.
  const std::string bytes =
      make_zip({{.name = "a.png", .data = "a"}, {.name = "b.png", .data = "secret", .password = "pw"}});
  auto z = ZipArchive::open_bytes(bytes);
  ASSERT_TRUE(z) << z.error();
  // The first entry stays usable although the second one is locked.
  EXPECT_TRUE(z->entry(0));
  EXPECT_FALSE(z->entry(1));
  EXPECT_FALSE(z->read(1, 10));
}

TEST(ZipArchive, ABombIsReadNoFurtherThanAsked) {
  const std::string five_mib(5 * 1024 * 1024, '\0');
  // The content is 5 MiB of zeros, but the archive is altered to declare 100 bytes.
  auto bytes = testing::set_declared_size(make_zip({{.name = "bomb.png", .data = five_mib}}), "bomb.png", 100);
  auto z = ZipArchive::open_bytes(bytes);
  ASSERT_TRUE(z) << z.error();
  // The size shown is the declared one, so a caller can't use it to bound the real content and has
  // to pass a limit to read.
  EXPECT_EQ(z->entry(0)->size, 100u);
  // Either the reader stops at the declared size and the checksum fails, or it delivers what the
  // stream holds up to the limit: never more.
  auto r = z->read(0, 4 * 1024 * 1024 + 1);
  if (r) {
    // The stream holds 5242880 bytes and the limit is 4194305, so an unbounded read would exceed
    // it.
    EXPECT_LE(r->size(), 4u * 1024 * 1024 + 1);
  }
}

}  // namespace
}  // namespace nuvra::unpack
