/*
 * Checks that write_atomic either replaces a file completely or leaves the old one as it was, and
 * that read_file tells an absent file from other errors. The failures are provoked by putting
 * folders where the function needs a file, so they do not depend on the permissions of the user
 * running the tests.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "common/atomic_file.h"

using namespace nuvra;
namespace fs = std::filesystem;

namespace {
struct TempDir {
  fs::path path;
  TempDir() {
    // A writable array, because mkdtemp puts the chosen name over the X characters in place.
    char tmpl[] = "/tmp/nuvra-common-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
};
}  // namespace

TEST(WriteAtomic, ReplacesTheWholeFileAndLeavesNoTemporary) {
  TempDir dir;
  const std::string target = (dir.path / "state.json").string();
  ASSERT_TRUE(write_atomic(target, "first, longer content").ok());
  // Shorter than the first text, so writing over the old bytes in place would leave a tail behind.
  ASSERT_TRUE(write_atomic(target, "second").ok());
  EXPECT_EQ(*read_file(target), "second");
  EXPECT_FALSE(fs::exists(target + ".tmp"));
}

TEST(WriteAtomic, FailureKeepsTheOldContent) {
  TempDir dir;
  const std::string target = (dir.path / "state.json").string();
  ASSERT_TRUE(write_atomic(target, "old").ok());
  // A folder where the temporary file would go: creating it fails.
  fs::create_directory(target + ".tmp");
  auto r = write_atomic(target, "new");
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(r.error().empty());
  EXPECT_EQ(*read_file(target), "old");
}

TEST(WriteAtomic, RenameFailureKeepsTheOldTargetAndTheTemporary) {
  TempDir dir;
  // The target is a non-empty folder: the rename over it fails after the temporary was written.
  const std::string target = (dir.path / "busy").string();
  fs::create_directories(fs::path(target) / "inside");
  EXPECT_FALSE(write_atomic(target, "new").ok());
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(*read_file(target + ".tmp"), "new");
}

TEST(ReadFile, TellsMissingFromOtherErrors) {
  TempDir dir;
  bool missing = false;
  EXPECT_FALSE(read_file((dir.path / "none").string(), &missing).ok());
  EXPECT_TRUE(missing);
  // The flag is still true from the call before, so the check below also proves that read_file
  // resets it.
  EXPECT_FALSE(read_file(dir.path.string(), &missing).ok());
  EXPECT_FALSE(missing);
}
