// Requests to the accounts service and the Web API: how every answer reads, the access token's
// cache and renewal, the one retry after a 401, and no request without a sign-in.
#include <gtest/gtest.h>

#include "spotify/web_client.h"
#include "spotify_fixture.h"

namespace nuvra::testing {
namespace {

using namespace std::chrono_literals;

class SpotifyRequests : public SpotifyHarness<> {
 protected:
  // The settings are read anew on each call, so an address changed in the environment between two
  // calls takes effect on the second.
  Result<Json> get(const std::string& path) {
    return spotify::spotify_get(*spotify, spotify::spotify_settings().api_base + path, {}, spotify::spotify_settings());
  }
};

// Pins how an answer turns into a value or a message, using one route and a token that needs no
// renewal.
TEST_F(SpotifyRequests, EveryAnswerBecomesItsValueOrOneMessage) {
  struct Case {
    Json route;
    const char* message;  // null: the value {"ok":1}
  };
  // The wait from Retry-After is added for 429 but not for 503, even with the same header. The
  // error may be an object with a message or a plain string; a text description goes first with
  // the code in brackets, and a description that is not text is passed over. With nothing
  // readable, the status stands alone.
  const Case cases[] = {
      {reply(Json{{"ok", 1}}), nullptr},
      {Json{{"status", 200}, {"body", "not json"}}, "zła odpowiedź: "},
      {Json{{"status", 429}, {"headers", {{"Retry-After", "7"}}}, {"body", R"({"error":{"status":429,"message":"M"}})"}},
       "Spotify odmówił (429): M — spróbuj za 7 s"},
      {Json{{"status", 503}, {"headers", {{"Retry-After", "7"}}}, {"body", R"({"error":{"message":"busy"}})"}},
       "Spotify odmówił (503): busy"},
      {Json{{"status", 429}, {"body", R"({"error":{"message":"M"}})"}}, "Spotify odmówił (429): M"},
      {reply(Json{{"error", "invalid_grant"}}, 400), "Spotify odmówił (400): invalid_grant"},
      {reply(Json{{"error", "invalid_client"}, {"error_description", "Invalid client"}}, 400),
       "Spotify odmówił (400): Invalid client (invalid_client)"},
      {reply(Json{{"error_description", 5}, {"error", "x"}}, 400), "Spotify odmówił (400): x"},
      {Json{{"status", 500}, {"body", "<html>"}}, "Spotify odmówił (500)"},
      {reply(Json{{"error", {{"status", 404}}}}, 404), "Spotify odmówił (404)"},
  };
  connect();
  // An hour is left, so no renewal is attempted; the routes below have no token endpoint to answer
  // one.
  spotify->token = CachedToken{"acc", std::chrono::steady_clock::now() + 1h};
  for (const Case& c : cases) {
    server.set_routes(Json{{"/v1/thing", c.route}});
    auto r = get("/thing");
    if (!c.message) {
      ASSERT_TRUE(r.ok()) << r.error();
      // The extra parentheses keep the comma inside the braces from being read as a separator of
      // macro arguments.
      EXPECT_EQ(*r, (Json{{"ok", 1}}));
    } else {
      ASSERT_FALSE(r.ok()) << c.route.dump();
      // A message ending in ": " is just the fixed beginning, since the detail after it comes from
      // the parser. The others must match in full.
      if (std::string(c.message).ends_with(": ")) EXPECT_TRUE(r.error().starts_with(c.message)) << r.error();
      else EXPECT_EQ(r.error(), c.message);
    }
  }
  // No answer at all.
  ::setenv("NUVRA_TEST_SPOTIFY_API_HOST", "https://127.0.0.1:1", 1);
  auto r = get("/thing");
  ASSERT_FALSE(r.ok());
  // The detail after the prefix depends on the connection error, so just the beginning is
  // compared.
  EXPECT_TRUE(r.error().starts_with("brak połączenia: ")) << r.error();
}

// Brackets the renewal limit from both sides: 61 seconds left keeps the token, 60 seconds left
// replaces it.
TEST_F(SpotifyRequests, TheTokenIsReusedUntilAMinuteBeforeItsEndThenRenewed) {
  connect();
  server.set_routes(token_route("fresh"));
  const auto now = std::chrono::steady_clock::now();
  // The clock moves on before the call, so slightly under 61 seconds remain, still over the minute
  // as long as the call comes within a second.
  spotify->token = CachedToken{"cached", now + 61s};
  EXPECT_EQ(*spotify::spotify_access_token(*spotify, spotify::spotify_settings()), "cached");
  EXPECT_TRUE(server.take_log().empty());

  // By the time of the call at most 60 seconds remain, so the limit itself already counts as due.
  spotify->token = CachedToken{"cached", now + 60s};
  EXPECT_EQ(*spotify::spotify_access_token(*spotify, spotify::spotify_settings()), "fresh");
  auto log = server.take_log();
  ASSERT_EQ(log.size(), 1u);
  // The whole form body is compared, including the order of its fields.
  EXPECT_EQ(log[0], "POST /api/token grant_type=refresh_token&refresh_token=refresh-1&client_id=client1");
}

// Covers two parts of a token answer: a lifetime that can't be used, and a refresh token that
// replaces the stored one.
TEST_F(SpotifyRequests, AnOddLengthCountsAsAnHourAndANewRefreshTokenIsSavedAtOnce) {
  // Kept as raw JSON text and spliced into the body, so a fraction, a negative, a string and a
  // null arrive just as written.
  for (const char* expires : {"3600.5", "-5", "\"soon\"", "null"}) {
    connect();
    // Without a reset, the token from the previous round would still be valid and this round's
    // answer would never be fetched.
    spotify->token.reset();
    server.set_routes(Json{{"POST /api/token",
                            {{"body", std::string(R"({"access_token":"a","expires_in":)") + expires + "}"}}}});
    // Taken before the call, so the measured time can't fall below 3600 seconds. The bound of 3700
    // leaves 100 seconds for a slow run.
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(spotify::spotify_access_token(*spotify, spotify::spotify_settings()).ok());
    const auto left = spotify->token->expires_at - before;
    EXPECT_GE(left, 3600s) << expires;
    EXPECT_LT(left, 3700s) << expires;
    // These answers carry no refresh token, and the stored one must then stay.
    EXPECT_EQ(spotify::account_copy(*spotify).refresh_token, "refresh-1") << expires;
  }
  spotify->token.reset();
  server.set_routes(Json{{"POST /api/token", reply(Json{{"access_token", "a"}, {"refresh_token", "refresh-2"}})}});
  ASSERT_TRUE(spotify::spotify_access_token(*spotify, spotify::spotify_settings()).ok());
  EXPECT_EQ(spotify::account_copy(*spotify).refresh_token, "refresh-2");
  // The service refuses the old one from now on: the file holds the new one at once, sealed.
  ASSERT_TRUE(std::filesystem::exists(account_file()));
  EXPECT_EQ(file_text(account_file()).find("refresh-2"), std::string::npos);
  // The account in memory is dropped, so the token found after the load was unsealed from the
  // file.
  spotify->account = {};
  spotify::load_spotify_account(app);
  EXPECT_EQ(spotify::account_copy(*spotify).refresh_token, "refresh-2");
}

// A token can be refused before its time. The 401 then leads to one renewal and one repeat, never
// to a loop.
TEST_F(SpotifyRequests, ARefusedTokenIsRenewedOnceAndTheRequestMadeAgain) {
  connect();
  // By its own clock this token is good for an hour, so the refusal alone can cause the renewal.
  spotify->token = CachedToken{"revoked", std::chrono::steady_clock::now() + 1h};
  // The array gives the answers in turn: 401 to the first request, the profile to the second.
  server.set_routes(Json{{"POST /api/token", reply(Json{{"access_token", "renewed"}})},
                         {"/v1/me", Json::array({reply(Json{{"error", {{"message", "The access token expired"}}}}, 401),
                                                 reply(Json{{"id", "ala"}})})}});
  auto r = get("/me");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ((*r)["id"], "ala");
  auto log = server.take_log();
  // The exact order matters: the old token is tried, renewed, and the same path asked again with
  // the new one.
  const std::vector<std::string> expected = {"GET /v1/me", "AUTH Bearer revoked",
                                             "POST /api/token grant_type=refresh_token&refresh_token=refresh-1&client_id=client1",
                                             "GET /v1/me", "AUTH Bearer renewed"};
  EXPECT_EQ(log, expected);

  // Refused again after the renewal: that refusal is the answer, and nothing more is tried.
  spotify->token = CachedToken{"revoked", std::chrono::steady_clock::now() + 1h};
  // A single object answers every request alike, so the repeated one is refused as well.
  server.set_routes(Json{{"POST /api/token", reply(Json{{"access_token", "renewed"}})},
                         {"/v1/me", reply(Json{{"error", {{"message", "no"}}}}, 401)}});
  r = get("/me");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Spotify odmówił (401): no");
  EXPECT_EQ(server.take_requests().size(), 2u);
}

// A failed renewal must not sign the user out: both the refresh token and the old access token
// stay as they were.
TEST_F(SpotifyRequests, RefreshFailuresLeaveTheAccountAsItWas) {
  struct Case {
    Json token_route;
    const char* message;
  };
  const Case cases[] = {
      {reply(Json{{"token_type", "Bearer"}}), "odpowiedź bez tokenu dostępu"},
      {reply(Json{{"error", "invalid_grant"}, {"error_description", "Refresh token revoked"}}, 400),
       "Spotify odmówił (400): Refresh token revoked (invalid_grant)"},
      {Json{{"status", 200}, {"body", "{"}}, "zła odpowiedź: "},
  };
  for (const Case& c : cases) {
    connect();
    // Ten seconds are inside the last minute, so a renewal is attempted, yet there is still a
    // token whose survival can be checked.
    spotify->token = CachedToken{"stale", std::chrono::steady_clock::now() + 10s};
    server.set_routes(Json{{"POST /api/token", c.token_route}});
    auto r = spotify::spotify_access_token(*spotify, spotify::spotify_settings());
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().starts_with(c.message)) << r.error();
    EXPECT_EQ(spotify::account_copy(*spotify).refresh_token, "refresh-1");
    EXPECT_EQ(spotify->token->text, "stale");
  }
  // Without a client id or a sign-in nothing is sent.
  (void)server.take_log();
  spotify->token.reset();
  spotify->account.refresh_token.reset();
  EXPECT_EQ(get("/me").error(), "konto nie jest połączone");
  // The refresh token is already gone here, so both are missing; the message about the client id
  // takes precedence.
  spotify->account.client_id.clear();
  EXPECT_EQ(get("/me").error(), "brak identyfikatora klienta");
  EXPECT_TRUE(server.take_log().empty());
}

// The limits are cut to a second or two, so the server's much longer stalls can't hold up the run.
TEST_F(SpotifyRequests, ARequestThatHangsOrAnswersTooMuchEndsWithAMessage) {
  connect();
  // A local copy passed to the call, so the small limits don't touch the settings of other
  // requests.
  spotify::SpotifySettings settings = spotify::spotify_settings();
  settings.agent.read_timeout = 1s;
  settings.agent.deadline = 2s;
  // The oversized case sends 4096 bytes against this cap of 1024.
  settings.agent.json_limit = 1024;
  struct Case {
    const char* what;
    Json routes;
    bool cached;          // the access token is at hand: only the read itself runs
    const char* message;  // how the message begins
  };
  const Case cases[] = {
      {"a read that never answers", Json{{"/v1/thing", {{"stall_headers", 30}}}}, true, "brak połączenia: "},
      {"a body that stops halfway", Json{{"/v1/thing", {{"body", "{\"a\":"}, {"stall", 30}}}}, true, "zła odpowiedź: "},
      {"an answer past the size cap", Json{{"/v1/thing", {{"fill", " "}, {"size", 4096}}}}, true,
       "zła odpowiedź: odpowiedź jest dłuższa niż"},
      {"a token endpoint that never answers", Json{{"POST /api/token", {{"stall_headers", 30}}}}, false,
       "brak połączenia: "},
  };
  for (const Case& c : cases) {
    // Without a cached token the call has to renew first, so the last case fails at the token
    // endpoint before the read is made.
    if (c.cached) spotify->token = CachedToken{"acc", std::chrono::steady_clock::now() + 1h};
    else spotify->token.reset();
    server.set_routes(c.routes);
    auto r = spotify::spotify_get(*spotify, settings.api_base + "/thing", {}, settings);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_TRUE(r.error().starts_with(c.message)) << c.what << ": " << r.error();
  }
}

// Plays a late answer without threads: the generation is noted as a running request would note it,
// the sign-out follows, and then the answer is handed in with the outdated number. The caller
// still gets its token, but nothing is stored.
TEST_F(SpotifyRequests, ATokenAnswerThatArrivesAfterASignOutIsNotKept) {
  connect();
  const std::uint64_t generation = spotify->generation.load();
  spotify::forget_spotify_account(*spotify);
  auto r = spotify::accept_spotify_tokens(*spotify, Json{{"access_token", "late"}, {"refresh_token", "late-r"}}, generation);
  EXPECT_EQ(*r, "late");
  EXPECT_FALSE(spotify->token.has_value());
  EXPECT_FALSE(spotify::account_copy(*spotify).refresh_token.has_value());
}

// The access token is handed to the window labelled "main" and refused to the others tried,
// including an empty label.
TEST_F(SpotifyRequests, TheTokenCommandAnswersOnlyTheMainWindow) {
  connect();
  spotify->token = CachedToken{"acc", std::chrono::steady_clock::now() + 1h};
  for (const char* label : {"library", "playlist", "tube", ""}) {
    caller_label = label;
    Answer a = call("spotify_token");
    EXPECT_FALSE(a.ok) << label;
    // The refusal itself must not carry the token either.
    EXPECT_EQ(a.error.find("acc"), std::string::npos);
  }
  caller_label = "main";
  Answer a = call("spotify_token");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(a.value, "acc");
}

}  // namespace
}  // namespace nuvra::testing
