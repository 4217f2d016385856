/*
 * Checks the folder in which an unpacked add-on is built before it appears under its final name,
 * and the SHA-256 helpers. The staging tests create a hidden folder, write files into it and then
 * either place it, which fails if the name is taken, or replace an installed copy. They judge the
 * outcome by listing the parent folder, so a leftover of any kind fails them. The digest is
 * compared with a known value and with libsodium.
 */
#include "unpack/staging.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "unpack/checksum.h"

#include <sodium.h>
#include "zip_maker.h"

namespace nuvra::unpack {
namespace {
namespace fs = std::filesystem;

class Staging : public ::testing::Test {
 protected:
  Staging() {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array,
    // not a pointer to a literal.
    char tmpl[] = "/tmp/nuvra-staging-XXXXXX";
    dir = ::mkdtemp(tmpl);
  }
  ~Staging() override { fs::remove_all(dir); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before a test compares them.
    // Hidden names are listed too.
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path dir;
};

TEST_F(Staging, FillsAHiddenFolderAndMovesItIntoPlace) {
  fs::create_directories(dir / ".instalacja-neon" / "stale");  // a leftover of an earlier try
  auto st = StagingFolder::create(dir, ".instalacja-neon");
  ASSERT_TRUE(st) << st.error();
  EXPECT_FALSE(fs::exists(dir / ".instalacja-neon" / "stale"));
  ASSERT_TRUE(st->write_file("skin.json", "{}"));
  // The parents "sub" and "deeper" were not created beforehand, so write_file has to make them.
  ASSERT_TRUE(st->write_file("sub/deeper/a.png", "png"));
  ASSERT_TRUE(st->write_file("skin.json", "{\"name\":\"x\"}"));  // a second write replaces
  ASSERT_TRUE(st->place("neon"));
  // The hidden name is gone because the folder itself was moved, not copied.
  EXPECT_EQ(names(), std::vector<std::string>{"neon"});
  EXPECT_EQ(testing::read_bytes(dir / "neon" / "skin.json"), "{\"name\":\"x\"}");
  EXPECT_EQ(testing::read_bytes(dir / "neon" / "sub/deeper/a.png"), "png");
}

TEST_F(Staging, NeverReplacesWhatIsAlreadyThereAndLeavesNothingHalfDone) {
  // The empty folder is the telling case: a plain POSIX rename of a directory succeeds over an
  // empty one, so place needs a stricter check than that.
  for (const char* taken : {"empty", "full", "file"}) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (std::string(taken) == "empty") fs::create_directories(dir / "neon");
    if (std::string(taken) == "full") {
      fs::create_directories(dir / "neon");
      std::ofstream(dir / "neon" / "keep.txt") << "mine";
    }
    if (std::string(taken) == "file") std::ofstream(dir / "neon") << "mine";
    {
      // The inner scope ends the life of st before names() is read below, and the unplaced staging
      // folder is removed with it.
      auto st = StagingFolder::create(dir, ".instalacja-neon");
      ASSERT_TRUE(st);
      ASSERT_TRUE(st->write_file("skin.json", "{}"));
      auto placed = st->place("neon");
      EXPECT_FALSE(placed) << taken;
      // The reason is the same system text for a folder, empty or full, and for a plain file.
      EXPECT_EQ(placed.error(), std::strerror(EEXIST)) << taken;
    }
    EXPECT_EQ(names(), std::vector<std::string>{"neon"}) << taken;  // the staging folder is gone
    if (std::string(taken) == "empty") {
      EXPECT_TRUE(fs::is_empty(dir / "neon"));
    } else if (std::string(taken) == "full") {
      EXPECT_EQ(testing::read_bytes(dir / "neon" / "keep.txt"), "mine");
    } else {
      EXPECT_EQ(testing::read_bytes(dir / "neon"), "mine");
    }
  }
}

TEST_F(Staging, ReplaceSwapsWithTheInstalledCopyInOneStep) {
  fs::create_directories(dir / "viz");
  std::ofstream(dir / "viz" / "old.txt") << "old";
  {
    auto st = StagingFolder::create(dir, ".new-viz-0000abcd");
    ASSERT_TRUE(st);
    ASSERT_TRUE(st->write_file("new.txt", "new"));
    ASSERT_TRUE(st->replace("viz"));
  }
  // The old copy must not survive under the staging name either, so the folder is listed only
  // after st has gone out of scope.
  EXPECT_EQ(names(), std::vector<std::string>{"viz"});
  EXPECT_TRUE(fs::exists(dir / "viz" / "new.txt"));
  EXPECT_FALSE(fs::exists(dir / "viz" / "old.txt"));
  {
    auto st = StagingFolder::create(dir, ".new-other-00000000");
    ASSERT_TRUE(st);
    ASSERT_TRUE(st->write_file("a", "a"));
    ASSERT_TRUE(st->replace("other"));  // nothing there: just placed
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"other", "viz"}));
}

TEST_F(Staging, RefusesPathsOutOfTheFolderAndNamesThatAreNotHidden) {
  EXPECT_FALSE(StagingFolder::create(dir, "visible"));
  // The next two names begin with a dot but are no hidden folder: "." is the parent itself, and
  // "./x" is a visible "x".
  EXPECT_FALSE(StagingFolder::create(dir, "."));
  EXPECT_FALSE(StagingFolder::create(dir, "./x"));
  auto st = StagingFolder::create(dir, ".x");
  ASSERT_TRUE(st);
  // "a/../b" would end inside the folder and is still refused, as is a backslash. Paths must
  // arrive here already in their plain form.
  for (const char* bad : {"../escape", "/abs", "a/../../b", "a/../b", "a\\b", ""})
    EXPECT_FALSE(st->write_file(bad, "x")) << bad;
  // st is still alive, so its folder exists. It must be empty, because a refused path may not
  // leave a parent such as "a" behind.
  EXPECT_EQ(names(), std::vector<std::string>{".x"});
  EXPECT_TRUE(fs::is_empty(dir / ".x"));
}

TEST(Checksum, Sha256AndItsNormalForm) {
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string upper = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
  EXPECT_EQ(normal_sha256(upper), sha256_hex("abc"));
  // The normal form needs exactly 64 hex digits. This has 63 and the next 65, while the last two
  // have 64 characters with one that is no hex digit.
  EXPECT_FALSE(normal_sha256(upper.substr(1)));
  EXPECT_FALSE(normal_sha256(upper + "0"));
  EXPECT_FALSE(normal_sha256(upper.substr(1) + " "));
  EXPECT_FALSE(normal_sha256(upper.substr(1) + "g"));
  // Lengths around the block and padding edges, and one of several MiB, agree with a second
  // implementation of the digest.
  ASSERT_GE(sodium_init(), 0);
  // SHA-256 works on 64-byte blocks and its padding takes at least 9 bytes. With 55 bytes the
  // padding just fills the block (55 + 9 = 64), while 56 already needs a second one.
  for (const std::size_t size : {std::size_t{0}, std::size_t{55}, std::size_t{56}, std::size_t{64},
                                 std::size_t{65}, (std::size_t{3} << 20) + 7}) {
    std::string bytes(size, '\0');
    randombytes_buf(bytes.data(), bytes.size());
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // Two digits for each of the 32 bytes plus the closing zero make 65.
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    EXPECT_EQ(sha256_hex(bytes), hex) << size << " bytes";
  }
}

}  // namespace
}  // namespace nuvra::unpack
