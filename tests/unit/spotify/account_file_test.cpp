// The account file: what reads, what does not, the shape written, the refresh token never in the
// clear, and a broken file kept aside.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/atomic_file.h"
#include "platform/secrets/secret_box.h"
#include "spotify/account.h"
#include "spotify_fixture.h"

namespace nuvra::testing {
namespace {

using spotify::List;
using spotify::Stored;

// A form that marks protected values with "sealed:" so the tests can see which form was read.
spotify::SecretForm marked_form() {
  // With this form "tok" is stored as "sealed:tok". Protecting cannot fail here; the test of a
  // refusal swaps in another function for this member.
  return {.protect = [](const std::string& clear) -> Result<std::string> { return "sealed:" + clear; },
          .open = [](const std::string& stored) -> std::optional<std::string> {
            if (!stored.starts_with("sealed:")) return stored;   // an earlier version's clear value
            // Has to stand before the cut below, which would turn the bare mark into an empty
            // token. With nullopt the file still reads, only without a refresh token.
            if (stored == "sealed:") return std::nullopt;         // cannot be opened
            // The mark "sealed:" is 7 characters long, so "sealed:tok" gives "tok".
            return stored.substr(7);
          }};
}

// Missing keys take their defaults and unknown keys are passed over. A wrong type, a repeated key,
// a list entry without its count, a negative count or text after the object refuses the whole
// file. Null is fine for the user but not for the client id.
TEST(SpotifyAccountFile, ReadsLenientlyAboutKeysAndStrictlyAboutTypes) {
  struct Case {
    const char* text;
    bool readable;
    Stored expected;
  };
  const Case cases[] = {
      {R"({})", true, {}},
      {R"({"client_id":"abc"})", true, {"abc", std::nullopt, std::nullopt, {}}},
      {R"({"client_id":"abc","other":[1,2],"user":null})", true, {"abc", std::nullopt, std::nullopt, {}}},
      {R"({"client_id":"a","refresh_token":"clear-old","user":"Ala","lists":[{"id":"liked","title":"L","count":0}]})",
       true, {"a", "clear-old", "Ala", {{"liked", "L", 0}}}},
      {R"({"refresh_token":"sealed:tok"})", true, {"", "tok", std::nullopt, {}}},
      {R"({"refresh_token":"sealed:"})", true, {}},  // written elsewhere: no token
      {R"({"client_id":null})", false, {}},
      {R"({"client_id":5})", false, {}},
      {R"({"client_id":"a","client_id":"b"})", false, {}},
      {R"({"refresh_token":7})", false, {}},
      {R"({"user":true})", false, {}},
      {R"({"lists":{}})", false, {}},
      {R"({"lists":[{"id":"x","title":"t"}]})", false, {}},
      {R"({"lists":[{"id":"x","title":"t","count":-1}]})", false, {}},
      {R"([])", false, {}},
      {R"({"client_id":"a"} x)", false, {}},
  };
  for (const Case& c : cases) {
    auto r = spotify::read_account_text(c.text, marked_form());
    EXPECT_EQ(r.ok(), c.readable) << c.text;
    // The value is looked at only when the read succeeded and was meant to; for the refused texts
    // the expected account in the table is just a filler.
    if (r && c.readable) EXPECT_EQ(*r, c.expected) << c.text;
  }
}

// The text is compared to the letter, because key order, indentation and the explicit null are all
// part of the shape. Other tests search the file for pieces such as "refresh_token": null with
// exactly this spacing.
TEST(SpotifyAccountFile, WritesAllFourKeysInOrderWithTheTokenProtected) {
  const std::pair<Stored, const char*> cases[] = {
      {Stored{}, "{\n  \"client_id\": \"\",\n  \"refresh_token\": null,\n  \"user\": null,\n  \"lists\": []\n}"},
      {Stored{"c1", "tok", "Ala", {{"liked", "Polubione", 0}, {"p1", "Mix", 12}}},
       "{\n  \"client_id\": \"c1\",\n  \"refresh_token\": \"sealed:tok\",\n  \"user\": \"Ala\",\n  \"lists\": [\n"
       "    {\n      \"id\": \"liked\",\n      \"title\": \"Polubione\",\n      \"count\": 0\n    },\n"
       "    {\n      \"id\": \"p1\",\n      \"title\": \"Mix\",\n      \"count\": 12\n    }\n  ]\n}"},
  };
  for (const auto& [stored, text] : cases) {
    auto written = spotify::write_account_text(stored, marked_form());
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(*written, text);
    // Reading the text back must give the same account, which ties the writer to the strict reader
    // above: what one writes the other may not refuse.
    auto back = spotify::read_account_text(*written, marked_form());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, stored);
  }
  // Without protection there is no file: the token never goes out in the clear.
  spotify::SecretForm refusing = marked_form();
  refusing.protect = [](const std::string&) -> Result<std::string> { return fail("no key"); };
  EXPECT_FALSE(spotify::write_account_text(Stored{"c", "tok", {}, {}}, refusing).ok());
  // With no token there is nothing to protect, so the same refusing form does no harm. An account
  // that is signed out can be written even where protection fails.
  EXPECT_TRUE(spotify::write_account_text(Stored{"c", {}, {}, {}}, refusing).ok());
}

// These tests go through the file on disk and pass no form of their own, so the protection is the
// one the store uses and not the marked form above.
class SpotifyAccountStore : public SpotifyHarness<> {};

TEST_F(SpotifyAccountStore, AClearTokenOfAnEarlierVersionIsReadAndSavedSealed) {
  std::filesystem::create_directories(app_dir());
  ASSERT_TRUE(write_atomic(account_file(), R"({"client_id":"c1","refresh_token":"legacy-clear-token"})").ok());
  spotify::load_spotify_account(app);
  EXPECT_EQ(spotify::account_copy(*spotify).refresh_token, "legacy-clear-token");
  EXPECT_TRUE(spotify::spotify_status(*spotify).connected);

  spotify::save_spotify_account(app);
  const std::string text = file_text(account_file());
  // Two checks are needed. The missing clear text alone would also pass if the token had simply
  // been lost; the marker shows that a sealed value took its place.
  EXPECT_EQ(text.find("legacy-clear-token"), std::string::npos) << text;
  EXPECT_NE(text.find(secrets::kSealedMarker), std::string::npos) << text;
  // And it opens again.
  spotify->account = {};
  // The account in memory was emptied just before, so the token can come only from the file.
  spotify::load_spotify_account(app);
  EXPECT_EQ(spotify::account_copy(*spotify).refresh_token, "legacy-clear-token");
}

TEST_F(SpotifyAccountStore, AFileThatDoesNotReadIsKeptAsideAndNeverOverwritten) {
  capture_log();
  std::filesystem::create_directories(app_dir());
  const std::string broken = R"({"client_id":null,"refresh_token":"x"})";
  ASSERT_TRUE(write_atomic(account_file(), broken).ok());
  spotify::load_spotify_account(app);
  // Nothing is taken over in part: the null client id makes the file unreadable, and the token "x"
  // beside it is not kept either.
  EXPECT_EQ(spotify::account_copy(*spotify), Stored{});
  EXPECT_EQ(file_text(account_file() + ".broken"), broken);
  // The broken text now stands only under the .broken name, so a later save creates a new file and
  // does not write over it.
  EXPECT_FALSE(std::filesystem::exists(account_file()));
  EXPECT_NE(log::captured().find("nie rozumiem " + account_file()), std::string::npos);

  // A missing file is no problem and nothing is logged.
  capture_log();
  std::filesystem::remove(account_file() + ".broken");
  spotify::load_spotify_account(app);
  // The second capture_log() began a new capture, so the message about the broken file is no
  // longer in it.
  EXPECT_EQ(log::captured(), "");
}

// No file has been written yet, and loading must take that as an empty account: the error is null
// and both configured and connected are false.
TEST_F(SpotifyAccountStore, AFirstStartAnswersTheEmptyStatus) {
  spotify::load_spotify_account(app);
  EXPECT_EQ(call("spotify_status").value,
            Json::parse(R"({"configured":false,"connected":false,"user":null,"busy":false,"loading":false,
                            "lists":[],"loaded":null,"error":null,"redirect":"http://127.0.0.1"})"));
}

}  // namespace
}  // namespace nuvra::testing
