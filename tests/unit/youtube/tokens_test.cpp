// Access tokens against the fake token endpoint: the refusal messages, the cache and its 60 s
// margin, the refresh form, and a refused consent (with a description) asking for a new sign-in.
#include <gtest/gtest.h>

#include "youtube/google_client.h"
#include "youtube_fixture.h"

namespace nuvra::testing {
namespace {

using namespace std::chrono_literals;

// Refusal parsing is checked on plain strings with no server involved; the fixture tests script
// the fake server's token answer, ask for a token, and compare the result with the cached token,
// the stored account and the requests the server logged. Taking the log also empties it, so where
// it is taken decides which requests a later check sees. The last test goes through the commands
// instead and waits for their background job before reading anything.
TEST(YoutubeRefusals, TheMessageAndTheCodeOfARefusal) {
  struct Case {
    const char* body;
    const char* message;
    const char* code;
  };
  // A description key decides the message by being there, even when unusable: null leaves the bare
  // status, and an empty string leaves the colon with nothing after it. The code stands in only
  // when the key is absent. An error that is an object yields no code.
  const Case cases[] = {
      {R"({"error":"invalid_grant","error_description":"Token has been expired or revoked."})",
       "Google odmówił (400): Token has been expired or revoked.", "invalid_grant"},
      {R"({"error":"invalid_grant"})", "Google odmówił (400): invalid_grant", "invalid_grant"},
      {R"({"error":"invalid_client","error_description":null})", "Google odmówił (400)", "invalid_client"},
      {R"({"error_description":""})", "Google odmówił (400): ", ""},
      {R"({"error":{"code":400,"message":"Bad"}})", "Google odmówił (400)", ""},
      {"", "Google odmówił (400)", ""},
      {"<html>", "Google odmówił (400)", ""},
  };
  for (const Case& c : cases) {
    auto r = youtube::google_refusal(400, c.body);
    EXPECT_EQ(r.message, c.message) << c.body;
    EXPECT_EQ(r.code, c.code) << c.body;
  }
  // The travelling error keeps the code beside the description, so that it is recognised.
  EXPECT_EQ(youtube::describe_google_error(400, cases[0].body).message,
            "Google odmówił (400): Token has been expired or revoked. (invalid_grant)");
  // Without a description the message already ends in the code, so it is not added again in
  // brackets.
  EXPECT_EQ(youtube::describe_google_error(400, cases[1].body).message, "Google odmówił (400): invalid_grant");
  EXPECT_EQ(youtube::describe_google_error(401, "").message, "Google odmówił (401)");
}

// Each test gets a fresh harness, so no token or account carries over from another test.
class YoutubeTokens : public YoutubeHarness {};

TEST_F(YoutubeTokens, ATokenIsReusedUntilSixtySecondsBeforeItsExpiry) {
  connect("REFRESH-1");
  struct Case {
    Json expires_in;
    std::chrono::seconds lifetime;
  };
  // Only whole numbers from zero up count as a lifetime. A missing, text, negative or fractional
  // value falls back to 3600 s, so "3599" as text gives 3600 and not 3599.
  const Case cases[] = {{3599, 3599s}, {nullptr, 3600s}, {"3599", 3600s}, {-5, 3600s}, {1.5, 3600s}, {0, 0s}, {60, 60s}};
  for (const Case& c : cases) {
    {
      // Without this the previous row's token, often good for an hour, would answer the call and
      // no request would be made.
      std::lock_guard lock(youtube->token_mutex);
      youtube->token.reset();
    }
    Json answer{{"access_token", "acc"}, {"refresh_token", "REFRESH-1"}};
    // A null row means the key is left out of the answer, not sent as null.
    if (!c.expires_in.is_null()) answer["expires_in"] = c.expires_in;
    server.set_routes(Json{{"POST /token", reply(answer)}});
    (void)server.take_log();
    // Read before the call, so the measured remainder can't fall below the lifetime; the 30 s
    // above it allows for a slow call.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(youtube::youtube_access_token(*youtube, youtube::youtube_settings()).value(), "acc");
    const auto left = youtube->token->expires_at - before;
    EXPECT_GE(left, c.lifetime) << c.expires_in.dump();
    EXPECT_LT(left, c.lifetime + 30s) << c.expires_in.dump();
    // A second call within the margin reuses it; a lifetime up to 60 s refreshes every time.
    (void)youtube::youtube_access_token(*youtube, youtube::youtube_settings());
    // With 3599 s the second call finds the token still good, giving one request; with 60 s or 0 s
    // it asks again, giving two.
    EXPECT_EQ(server.take_log().size(), c.lifetime <= 60s ? 2u : 1u) << c.expires_in.dump();
  }
  // The refresh form byte for byte; the same refresh token handed back changes nothing.
  {
    std::lock_guard lock(youtube->token_mutex);
    youtube->token.reset();
  }
  (void)youtube::youtube_access_token(*youtube, youtube::youtube_settings());
  // The id and secret are the two halves of the harness's client setting, split at the colon.
  EXPECT_EQ(server.take_log().at(0),
            "POST /token client_id=builtin-id.apps&client_secret=builtin-secret&refresh_token=REFRESH-1&grant_type=refresh_token");
  EXPECT_EQ(youtube->account.refresh_token, "REFRESH-1");
}

TEST_F(YoutubeTokens, ARefreshTokenTheServiceRotatesIsSavedForTheNextStart) {
  connect("REFRESH-OLD");
  // The old token is put on disk first, so finding the rotated one there later proves that the
  // token request itself saved the account.
  youtube::save_youtube_account(app);
  server.set_routes(Json{{"POST /token", reply(Json{{"access_token", "acc"}, {"refresh_token", "REFRESH-ROTATED"}})}});
  ASSERT_EQ(youtube::youtube_access_token(*youtube, youtube::youtube_settings()).value(), "acc");
  EXPECT_EQ(youtube->account.refresh_token, "REFRESH-ROTATED");
  // Sealed in the file at once: the next start reads the new one, and no file holds it in the clear.
  EXPECT_TRUE(files_holding("REFRESH-ROTATED").empty());
  // Memory is emptied so that the values checked after loading can only come from the file.
  youtube->account = {};
  youtube::load_youtube_account(app);
  EXPECT_EQ(youtube->account.refresh_token, "REFRESH-ROTATED");
  EXPECT_EQ(youtube->account.channel, "Kanał Ali");
}

TEST_F(YoutubeTokens, WithoutAClientOrASignInNothingIsAsked) {
  ::setenv("NUVRA_TEST_YOUTUBE_CLIENT", "none", 1);
  // No account is connected either, so this also fixes the order: the missing client is reported
  // before the missing sign-in.
  EXPECT_EQ(youtube::youtube_access_token(*youtube, youtube::youtube_settings()).error(), "brak identyfikatora klienta");
  ::setenv("NUVRA_TEST_YOUTUBE_CLIENT", "builtin-id.apps:builtin-secret", 1);
  EXPECT_EQ(youtube::youtube_access_token(*youtube, youtube::youtube_settings()).error(), "konto nie jest połączone");
  // A successful status with no access token in the body must still count as a failure and leave
  // the cache empty.
  server.set_routes(Json{{"POST /token", reply(Json{{"expires_in", 10}})}});
  connect();
  EXPECT_EQ(youtube::youtube_access_token(*youtube, youtube::youtube_settings()).error(), "odpowiedź bez tokenu dostępu");
  EXPECT_FALSE(youtube->token.has_value());
  auto log = server.take_log();
  // The single entry belongs to the third call; the first two ended before any request.
  EXPECT_EQ(log.size(), 1u);
  // The user's own client goes out instead of the build's.
  call("youtube_configure", {{"clientId", " own.apps "}, {"clientSecret", "own-secret"}});
  (void)youtube::youtube_access_token(*youtube, youtube::youtube_settings());
  // The spaces typed around the id are gone from the form. The answer still lacks a token, so only
  // the request is checked.
  EXPECT_TRUE(server.take_log().at(0).starts_with("POST /token client_id=own.apps&client_secret=own-secret&"));
}

TEST_F(YoutubeTokens, ARefusedConsentWithADescriptionAsksForANewSignIn) {
  connect("REVOKED");
  {
    // Both kinds of list are filled to show the difference afterwards: the account's own lists go
    // with the consent, the pinned ones stay.
    std::lock_guard lock(youtube->account_mutex);
    youtube->account.lists = {{"LLa", "Polubione filmy", 0}};
    youtube->account.pinned = {{"PLpin", "Pin", 0}};
  }
  youtube->loaded = "LLa";
  server.set_routes(Json{{"POST /token", reply(Json{{"error", "invalid_grant"},
                                                    {"error_description", "Token has been expired or revoked."}}, 400)}});
  for (const char* command : {"youtube_reload", "youtube_load"}) {
    // The first pass ends signed out with nothing loaded, so the second needs both restored to
    // reach the refusal again.
    if (std::string(command) == "youtube_load") {
      connect("REVOKED");
      youtube->loaded = "LLa";
    }
    Json args = std::string(command) == "youtube_load" ? Json{{"list", "PLpin"}} : Json::object();
    EXPECT_EQ(call(command, args).value["loading"], true) << command;
    // The command answers while its job still runs; the final status exists only after the closing
    // broadcast.
    wait_job();
    Json status = last("youtube:changed");
    EXPECT_EQ(status["connected"], false) << command;
    EXPECT_EQ(status["error"], "zgoda wygasła — zaloguj się jeszcze raz") << command;
    EXPECT_EQ(status["lists"], Json::array()) << command;
    EXPECT_EQ(status["loaded"], nullptr) << command;
    EXPECT_EQ(status["pinned"].size(), 1u) << command;
    // The file must agree with the broadcast, or the next start would bring the refused token
    // back.
    const Json file = Json::parse(file_text(account_file()));
    EXPECT_EQ(file["refresh_token"], nullptr) << command;
    EXPECT_EQ(file["pinned"].size(), 1u) << command;
  }
  // Not signed in: the commands start nothing and show no error.
  Json idle = call("youtube_reload").value;
  EXPECT_EQ(idle["loading"], false);
  EXPECT_EQ(idle["progress"]["active"], false);
}

}  // namespace
}  // namespace nuvra::testing
