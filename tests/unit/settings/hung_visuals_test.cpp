/*
 * Plants hung-visuals.json in the app folder, calls read_hung_visuals or record_hung_visual, and
 * compares the resulting list or the exact text left on disk. Recording is a read, an append and a
 * whole-file rewrite, so what the reader refuses to take is also lost at the next addition. The
 * fixture's fresh temporary folder keeps the tests from seeing each other's file.
 */
#include <gtest/gtest.h>

#include "common/atomic_file.h"
#include "settings/hung_visuals.h"
#include "settings_fixture.h"

using namespace nuvra;
using HungVisuals = nuvra::testing::SettingsTest;

TEST_F(HungVisuals, MissingFileReadsEmptyAndFirstAdditionCreatesIt) {
  EXPECT_TRUE(read_hung_visuals().empty());
  record_hung_visual("wormhole");
  EXPECT_EQ(*read_file(app_dir() + "/hung-visuals.json"),
            R"({"kinds":["wormhole"],"version":"1.1.0"})");
  EXPECT_FALSE(std::filesystem::exists(app_dir() + "/hung-visuals.json.tmp"));
}

TEST_F(HungVisuals, ReaderTakesOnlyStringsOfVersion110) {
  std::filesystem::create_directories(app_dir());
  const std::string path = app_dir() + "/hung-visuals.json";
  struct Case {
    const char* text;
    std::vector<std::string> kinds;
  };
  // Order and repeats survive: "a", 1, null, "b", "a" reads as a, b, a. A number 110 is not the
  // version string, and cut-off text gives an empty list instead of an error.
  const Case cases[] = {
      {R"( { "version" : "1.1.0", "kinds" : ["a", 1, null, "b", "a"] } )", {"a", "b", "a"}},
      {R"({"kinds":["a"],"version":"1.0.0"})", {}},
      {R"({"kinds":["a"],"version":110})", {}},
      {R"({"kinds":["a"]})", {}},
      {R"({"kinds":"a","version":"1.1.0"})", {}},
      {R"(["a"])", {}},
      {R"({"kinds":["a"],"vers)", {}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(write_atomic(path, c.text).ok());
    EXPECT_EQ(read_hung_visuals(), c.kinds) << c.text;
  }
}

TEST_F(HungVisuals, AdditionKeepsExistingDuplicatesAndRewritesAnOtherVersion) {
  std::filesystem::create_directories(app_dir());
  const std::string path = app_dir() + "/hung-visuals.json";
  ASSERT_TRUE(write_atomic(path, R"({"kinds":["a","a"],"version":"1.1.0"})").ok());
  // "a" is already listed, so the text stays the same, old duplicate included.
  record_hung_visual("a");
  EXPECT_EQ(*read_file(path), R"({"kinds":["a","a"],"version":"1.1.0"})");
  record_hung_visual("b");
  EXPECT_EQ(*read_file(path), R"({"kinds":["a","a","b"],"version":"1.1.0"})");

  ASSERT_TRUE(write_atomic(path, R"({"kinds":["old"],"version":"0.9"})").ok());
  record_hung_visual("new");
  EXPECT_EQ(*read_file(path), R"({"kinds":["new"],"version":"1.1.0"})");
}

TEST_F(HungVisuals, FailedWriteKeepsTheOldListWhole) {
  std::filesystem::create_directories(app_dir());
  const std::string path = app_dir() + "/hung-visuals.json";
  ASSERT_TRUE(write_atomic(path, R"({"kinds":["a"],"version":"1.1.0"})").ok());
  // A folder sitting on the temporary name makes the write fail before the real file is touched.
  std::filesystem::create_directory(path + ".tmp");  // the temporary file cannot be created
  record_hung_visual("b");
  EXPECT_EQ(read_hung_visuals(), std::vector<std::string>{"a"});
}
