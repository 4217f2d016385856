// Sealed secrets over a private key file: the round trip, the key kept between boxes, values of an
// earlier version in the clear, and values that cannot be opened.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/secrets/secret_box.h"

namespace nuvra::secrets {
namespace {

namespace fs = std::filesystem;

// Gives a test a fresh folder for its key files and removes it at the end, so that no key outlives
// the test or is shared with another.
class SecretBoxTest : public ::testing::Test {
 protected:
  SecretBoxTest() {
    // A writable array and not a pointer to a literal, because mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/nuvra-secrets-XXXXXX";
    dir = ::mkdtemp(tmpl);
  }
  ~SecretBoxTest() override { fs::remove_all(dir); }

  // The keyring is switched off, so the key lives in the file alone and the user's own keyring
  // stays out of the tests. `name` may contain a folder that does not exist yet, as `config/key`
  // does; sealing creates it.
  KeyPlace file_place(const std::string& name) { return KeyPlace{.keyring = false, .key_file = (dir / name).string()}; }

  fs::path dir;
};

TEST_F(SecretBoxTest, SealedValuesOpenAgainAndShowNothingOfTheValue) {
  SecretBox box(file_place("config/key"));
  for (const std::string& value : std::vector<std::string>{"1//0gRefresh-token_value", "sekret ż", "", std::string(5000, 'x')}) {
    auto sealed = box.seal(value);
    ASSERT_TRUE(sealed.ok()) << sealed.error();
    EXPECT_TRUE(SecretBox::is_sealed(*sealed));
    EXPECT_TRUE(sealed->starts_with("nuvra-sealed:v1:"));
    // A value under four characters is skipped: the empty one would be "found" at position 0 of
    // any text.
    if (value.size() > 3) {
      EXPECT_EQ(sealed->find(value.substr(0, 4)), std::string::npos);
    }
    EXPECT_EQ(box.open(*sealed), value);
    EXPECT_NE(*box.seal(value), *sealed);  // a fresh nonce each time
  }
}

TEST_F(SecretBoxTest, TheKeyFileIsPrivateAndKeepsTheKeyForTheNextStart) {
  // The box is a temporary and gone after this line, so the box that opens the value at the end
  // can only have the key from the file.
  const std::string sealed = *SecretBox(file_place("config/key")).seal("token");
  struct stat st{};
  ASSERT_EQ(::stat((dir / "config/key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(dir / "config/key");
  std::string key_text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(sealed.find(key_text), std::string::npos);
  EXPECT_EQ(SecretBox(file_place("config/key")).open(sealed), "token");
}

TEST_F(SecretBoxTest, WhatCannotBeOpenedIsAbsentAndClearValuesReadAsTheyStand) {
  SecretBox mine(file_place("mine"));
  SecretBox theirs(file_place("theirs"));
  const std::string sealed = *mine.seal("token");
  // The prefix decides: text without it is returned unchanged, while text with it either opens or
  // gives nullopt, which is distinct from an empty value. The prefix has 16 characters, so index
  // 20 is the fifth Base64 character; swapping it for another valid one shows that altered data is
  // refused even when it decodes.
  const struct {
    const char* name;
    std::string stored;
    std::optional<std::string> opened;
  } cases[] = {
      {"clear value of an earlier version", "1//clear-refresh", "1//clear-refresh"},
      {"empty clear value", "", ""},
      {"another user's key", *theirs.seal("token"), std::nullopt},
      {"not Base64", "nuvra-sealed:v1:***", std::nullopt},
      {"too short", "nuvra-sealed:v1:AAAA", std::nullopt},
      {"cut short", sealed.substr(0, sealed.size() - 4), std::nullopt},
      {"one byte changed", sealed.substr(0, 20) + (sealed[20] == 'A' ? 'B' : 'A') + sealed.substr(21), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(mine.open(c.stored), c.opened) << c.name;
}

TEST_F(SecretBoxTest, OpeningWithoutAKeyMakesNoneAndAnUnreadableKeyIsNotReplaced) {
  SecretBox fresh(file_place("never"));
  const std::string foreign = *SecretBox(file_place("other")).seal("x");
  // Opening does not create a key, since a new one could not open an existing value anyway;
  // sealing does.
  EXPECT_EQ(fresh.open(foreign), std::nullopt);
  EXPECT_FALSE(fs::exists(dir / "never"));

  fs::create_directories(dir / "blocked");  // a folder where the key file should be
  SecretBox blocked(file_place("blocked"));
  auto sealed = blocked.seal("x");
  // A key that exists but cannot be read is an error and not a reason to make a new one, which
  // would leave earlier sealed values impossible to open.
  ASSERT_FALSE(sealed.ok());
  EXPECT_TRUE(sealed.error().starts_with("nie mogę odczytać klucza: ")) << sealed.error();
  EXPECT_TRUE(fs::is_directory(dir / "blocked"));
}

}  // namespace
}  // namespace nuvra::secrets
