// youtube.json: what reads and what does not, the shape written with both secrets protected, a
// clear value of an earlier version sealed at the next save, a value sealed under another key
// read as absent, a broken file kept aside, and the status of an empty account.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/atomic_file.h"
#include "platform/secrets/secret_box.h"
#include "youtube/account.h"
#include "youtube_fixture.h"

namespace nuvra::testing {
namespace {

using youtube::List;
using youtube::Stored;

// Marks protected values with "sealed:" so the tests see which form was read and written.
oauth::SecretForm marked_form() {
  // An empty value would become a bare "sealed:", which open below reports as impossible to open.
  // The writer therefore has to leave empty secrets unprotected, as the write test checks.
  return {.protect = [](const std::string& clear) -> Result<std::string> { return "sealed:" + clear; },
          .open = [](const std::string& stored) -> std::optional<std::string> {
            if (!stored.starts_with("sealed:")) return stored;  // an earlier version's clear value
            if (stored == "sealed:") return std::nullopt;        // cannot be opened
            return stored.substr(7);
          }};
}

TEST(YoutubeAccountFile, ReadsLenientlyAboutKeysAndStrictlyAboutTypes) {
  struct Case {
    const char* text;
    bool readable;
    Stored expected;
  };
  const List pin{"PLx", "Pinned", 0};
  // Unknown keys are skipped and missing ones keep their defaults, but a known key of the wrong
  // type, a repeated key, a list entry without its count or text after the object makes the whole
  // file unreadable. Null is accepted just for refresh_token and channel, which may be absent in
  // the account; client_id and client_secret are plain strings.
  const Case cases[] = {
      {R"({})", true, {}},
      {R"({"pinned":[{"id":"PLx","title":"Pinned","count":0}]})", true, {.pinned = {pin}}},
      {R"({"client_id":"own","client_secret":"sealed:s3","other":1})", true, {.client_id = "own", .client_secret = "s3"}},
      {R"({"client_secret":"clear-old","refresh_token":"clear-tok","channel":"K"})", true,
       {.client_secret = "clear-old", .refresh_token = "clear-tok", .channel = "K"}},
      // Sealed elsewhere: counts as absent, the lists still show.
      {R"({"client_secret":"sealed:","refresh_token":"sealed:","lists":[{"id":"a","title":"A","count":3}]})", true,
       {.lists = {{"a", "A", 3}}}},
      {R"({"refresh_token":null,"channel":null})", true, {}},
      {R"({"client_id":null})", false, {}},
      {R"({"client_secret":null})", false, {}},
      {R"({"client_id":"a","client_id":"b"})", false, {}},
      {R"({"refresh_token":7})", false, {}},
      {R"({"channel":true})", false, {}},
      {R"({"pinned":[{"id":"x","title":"t"}]})", false, {}},
      {R"({"lists":{}})", false, {}},
      {R"([])", false, {}},
      {R"({} trailing)", false, {}},
  };
  for (const Case& c : cases) {
    auto r = youtube::read_account_text(c.text, marked_form());
    EXPECT_EQ(r.ok(), c.readable) << c.text;
    // EXPECT_EQ does not stop the test, so r is checked again before it is dereferenced.
    if (r && c.readable) EXPECT_EQ(*r, c.expected) << c.text;
  }
}

TEST(YoutubeAccountFile, WritesTheSixKeysInOrderWithBothSecretsProtected) {
  Stored s{"own-id", "own-secret", "tok", "Kanał", {{"LL", "Polubione filmy", 0}}, {{"PLp", "Pin", 0}}};
  auto text = youtube::write_account_text(s, marked_form());
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"({
  "client_id": "own-id",
  "client_secret": "sealed:own-secret",
  "refresh_token": "sealed:tok",
  "channel": "Kanał",
  "lists": [
    {
      "id": "LL",
      "title": "Polubione filmy",
      "count": 0
    }
  ],
  "pinned": [
    {
      "id": "PLp",
      "title": "Pin",
      "count": 0
    }
  ]
})");
  // Reading back with the same form must give the account that was written, so both directions
  // agree on every field set above.
  EXPECT_EQ(youtube::read_account_text(*text, marked_form()).value(), s);
  // Nothing to protect stays as it is; a secret that cannot be protected writes nothing.
  EXPECT_NE(youtube::write_account_text(Stored{}, marked_form())->find(R"("client_secret": "",)"), std::string::npos);
  // Failing the whole write keeps a secret from landing in the file in clear when it cannot be
  // protected.
  oauth::SecretForm refusing = marked_form();
  refusing.protect = [](const std::string&) -> Result<std::string> { return fail("nie mogę zapisać klucza: x"); };
  EXPECT_FALSE(youtube::write_account_text(s, refusing));
}

class YoutubeAccountStore : public YoutubeHarness {};

TEST_F(YoutubeAccountStore, AClearValueIsSealedAtTheNextSaveAndAnotherKeysValueReadsAsAbsent) {
  std::filesystem::create_directories(app_dir());
  ASSERT_TRUE(write_atomic(account_file(), R"({"client_id":"own","client_secret":"CLEAR-SECRET","refresh_token":"CLEAR-TOKEN","channel":"K"})"));
  // Before :: the name youtube means the namespace; in front of -> it is the harness's object.
  youtube::load_youtube_account(app);
  EXPECT_EQ(youtube->account.refresh_token, "CLEAR-TOKEN");
  EXPECT_EQ(youtube->account.client_secret, "CLEAR-SECRET");
  youtube::save_youtube_account(app);
  const std::string saved = file_text(account_file());
  EXPECT_EQ(saved.find("CLEAR-"), std::string::npos) << saved;
  EXPECT_NE(saved.find(std::string("\"refresh_token\": \"") + std::string(secrets::kSealedMarker)), std::string::npos);
  // Emptied first, so that the value checked below can only have come from the file.
  youtube->account = {};
  youtube::load_youtube_account(app);
  EXPECT_EQ(youtube->account.refresh_token, "CLEAR-TOKEN");

  // Another user's key: the sealed values cannot be opened.
  ::setenv("NUVRA_TEST_SECRET_KEY_FILE", (dir / "other-key").c_str(), 1);
  // The variable names the key file, so this box is built while it points at other-key. It is set
  // back before the load, which then meets values sealed under a key it does not use.
  secrets::SecretBox other(secrets::user_key_place());
  const std::string foreign =
      R"({"client_id":"own","client_secret":")" + other.seal("x").value() + R"(","refresh_token":")" +
      other.seal("y").value() + R"(","lists":[{"id":"a","title":"A","count":1}]})";
  ::setenv("NUVRA_TEST_SECRET_KEY_FILE", (dir / "keys" / "account-key").c_str(), 1);
  ASSERT_TRUE(write_atomic(account_file(), foreign));
  youtube->account = {};
  youtube::load_youtube_account(app);
  // The two secrets show absence differently: the token becomes std::nullopt, the client secret an
  // empty string. Without a token the account counts as not connected, yet its lists survive.
  EXPECT_EQ(youtube->account.refresh_token, std::nullopt);
  EXPECT_EQ(youtube->account.client_secret, "");
  Json status = call("youtube_status").value;
  EXPECT_EQ(status["connected"], false);
  EXPECT_EQ(status["lists"].size(), 1u);
}

TEST_F(YoutubeAccountStore, ABrokenFileIsKeptAsideAndTheAccountStaysEmpty) {
  capture_log();
  std::filesystem::create_directories(app_dir());
  // This is valid JSON with a wrong type, so it takes the same path as the plain garbage further
  // down.
  ASSERT_TRUE(write_atomic(account_file(), R"({"client_id":null,"pinned":[]})"));
  youtube::load_youtube_account(app);
  EXPECT_EQ(youtube->account, Stored{});
  // The file is moved, not copied: a later save starts a new one and cannot overwrite what the
  // user had.
  EXPECT_FALSE(std::filesystem::exists(account_file()));
  EXPECT_EQ(file_text(account_file() + ".broken"), R"({"client_id":null,"pinned":[]})");
  EXPECT_NE(log::captured().find("nie rozumiem " + account_file()), std::string::npos);

  // Broken again at the next starts: each one is kept beside the ones before, none replaced.
  for (const char* text : {"second", "third"}) {
    // Each load has to find a free name: .broken is taken, so "second" goes to .2.broken and
    // "third" to .3.broken.
    ASSERT_TRUE(write_atomic(account_file(), text));
    youtube::load_youtube_account(app);
  }
  EXPECT_EQ(file_text(account_file() + ".broken"), R"({"client_id":null,"pinned":[]})");
  EXPECT_EQ(file_text(account_file() + ".2.broken"), "second");
  EXPECT_EQ(file_text(account_file() + ".3.broken"), "third");
  EXPECT_NE(log::captured().find("odłożono nieczytelny plik jako " + account_file() + ".3.broken"), std::string::npos);
}

TEST_F(YoutubeAccountStore, AListTheFileHoldsTwiceIsReadOnce) {
  std::filesystem::create_directories(app_dir());
  const std::string list = R"({"id":"PLtwice","title":"Dwa razy","count":3})";
  ASSERT_TRUE(write_atomic(account_file(), R"({"lists":[)" + list + "," + list + R"(],"pinned":[)" + list + "," + list + "]}"));
  youtube::load_youtube_account(app);
  // Repeats are dropped within lists and within pinned separately; the same id may stand in both.
  EXPECT_EQ(youtube->account.lists, (std::vector<List>{{"PLtwice", "Dwa razy", 3}}));
  EXPECT_EQ(youtube->account.pinned, (std::vector<List>{{"PLtwice", "Dwa razy", 3}}));
}

TEST_F(YoutubeAccountStore, TheStatusOfNoFileAndOfABuildWithoutAClient) {
  capture_log();
  youtube::load_youtube_account(app);
  // The whole object is compared, so a key added to or dropped from the status fails here.
  EXPECT_EQ(call("youtube_status").value, Json::parse(R"({"configured":true,"needs_own_client":false,"connected":false,"channel":null,
    "busy":false,"loading":false,"lists":[],"pinned":[],"loaded":null,
    "progress":{"active":false,"stage":"","done":0,"total":0},"error":null})"));
  // A missing file is the normal first start and must not be logged as a warning.
  EXPECT_EQ(log::captured().find("WARN"), std::string::npos);
  ::setenv("NUVRA_TEST_YOUTUBE_CLIENT", "none", 1);
  // The status follows the variable at once, with no reload in between.
  EXPECT_EQ(call("youtube_status").value["configured"], false);
  EXPECT_EQ(call("youtube_status").value["needs_own_client"], true);
  // Without a client no sign-in starts and the user is asked for one.
  Json answer = call("youtube_connect").value;
  EXPECT_EQ(answer["busy"], false);
  EXPECT_EQ(answer["error"], "program nie ma wbudowanego klienta — wpisz własny");
  // The build's client never reaches the status or the file.
  ::setenv("NUVRA_TEST_YOUTUBE_CLIENT", "builtin-id.apps:builtin-secret", 1);
  // Signing out saves the account, which gives the next line a file to search.
  call("youtube_disconnect");
  EXPECT_EQ(file_text(account_file()).find("builtin"), std::string::npos);
  EXPECT_EQ(call("youtube_status").value.dump().find("builtin"), std::string::npos);
}

TEST_F(YoutubeAccountStore, CommandsThatSetTheClientProgressAndSignOut) {
  connect();
  {
    // The block lets go of account_mutex before the first command runs; a command that takes the
    // same lock would otherwise wait on this test.
    std::lock_guard lock(youtube->account_mutex);
    youtube->account.pinned = {{"PLp", "Pin", 0}};
    youtube->account.lists = {{"LLx", "Polubione", 0}};
  }
  cache_token();
  youtube->error = "stary błąd";
  // Both values are trimmed, so the blank id becomes empty. The status still says configured and
  // connected, and the old error is gone.
  Json configured = call("youtube_configure", {{"clientId", "   "}, {"clientSecret", " s "}}).value;
  EXPECT_EQ(configured["configured"], true);
  EXPECT_EQ(configured["connected"], true);
  EXPECT_EQ(configured["error"], nullptr);
  EXPECT_EQ(youtube->account.client_id, "");
  EXPECT_EQ(youtube->account.client_secret, "s");

  struct Case {
    Json args;
    Json progress;
  };
  // An unknown stage becomes "waiting", and both numbers are capped at 10000. Then done is held to
  // total, so 7 of 5 becomes 5 of 5, except when total is 0, where 7 stays. Inactive progress
  // drops whatever else was sent.
  const Case cases[] = {
      {{{"active", true}, {"stage", "Tracks"}, {"done", 20000}, {"total", 15000}},
       {{"active", true}, {"stage", "waiting"}, {"done", 10000}, {"total", 10000}}},
      {{{"active", true}, {"stage", "titles"}, {"done", 7}, {"total", 5}},
       {{"active", true}, {"stage", "titles"}, {"done", 5}, {"total", 5}}},
      {{{"active", true}, {"stage", "details"}, {"done", 7}, {"total", 0}},
       {{"active", true}, {"stage", "details"}, {"done", 7}, {"total", 0}}},
      {{{"active", false}, {"stage", "lists"}, {"done", 3}, {"total", 4}},
       {{"active", false}, {"stage", ""}, {"done", 0}, {"total", 0}}},
  };
  for (const Case& c : cases) {
    // Counted anew for each case, because every progress call must send exactly one change event.
    const std::size_t before = events_named("youtube:changed").size();
    EXPECT_EQ(call("youtube_progress", c.args).value["progress"], c.progress) << c.args.dump();
    EXPECT_EQ(events_named("youtube:changed").size(), before + 1) << c.args.dump();
  }

  youtube->loaded = "LLx";
  Json out = call("youtube_disconnect").value;
  EXPECT_EQ(out["connected"], false);
  EXPECT_EQ(out["channel"], nullptr);
  EXPECT_EQ(out["lists"], Json::array());
  EXPECT_EQ(out["loaded"], nullptr);
  // Pinned lists outlive the sign-out, while the account's own lists, channel, loaded mark and
  // cached token go.
  EXPECT_EQ(out["pinned"].size(), 1u);
  EXPECT_FALSE(youtube->token.has_value());
  // The file is checked as well as the answer: a refresh token left on disk would connect the
  // account again at the next load.
  const Json file = Json::parse(file_text(account_file()));
  EXPECT_EQ(file["refresh_token"], nullptr);
  EXPECT_EQ(file["channel"], nullptr);
  EXPECT_EQ(file["lists"], Json::array());
  EXPECT_EQ(file["pinned"].size(), 1u);

  // The queue mark is cleared with one broadcast, and only when there is one.
  youtube->loaded = "PLp";
  std::size_t before = events_named("youtube:changed").size();
  youtube::youtube_clear_loaded(app);
  EXPECT_EQ(events_named("youtube:changed").size(), before + 1);
  EXPECT_EQ(last("youtube:changed")["loaded"], nullptr);
  // With the mark already empty the call is silent, so callers need not check it first.
  youtube::youtube_clear_loaded(app);
  EXPECT_EQ(events_named("youtube:changed").size(), before + 1);
}

}  // namespace
}  // namespace nuvra::testing
