// Signing in against the fake Google services, the browser being the test build's consent
// follower: the consent address, the code exchange, the stored account with no secret in the
// clear anywhere in the data folder, and failures that leave a working account as it was.
#include <gtest/gtest.h>

#include <map>

#include "youtube/google_client.h"
#include "youtube/sign_in.h"
#include "youtube/oauth/percent.h"
#include "youtube/oauth/tokens.h"
#include "url_query.h"
#include "youtube_fixture.h"

namespace nuvra::testing {
namespace {

class YoutubeSignIn : public YoutubeHarness {
 protected:
  YoutubeSignIn() { capture_log(log::Level::Info); }
  Json routes(Json consent, Json token_answer, int token_status = 200) {
    return Json{
        {"/o/oauth2/v2/auth", {{"consent", consent}}},
        {"POST /token", reply(token_answer, token_status)},
        {"/youtube/v3/channels?part=snippet&mine=true", reply(Json{{"items", {{{"snippet", {{"title", "Kanał Oli"}}}}}}})},
        {"/youtube/v3/channels?part=contentDetails&mine=true",
         reply(Json{{"items", {{{"contentDetails", {{"relatedPlaylists", {{"likes", "LLola"}, {"uploads", "UUola"}}}}}}}}})},
        {"/youtube/v3/playlists?part=snippet,contentDetails&mine=true&maxResults=50",
         reply(Json{{"items", {{{"id", "PLola1"}, {"snippet", {{"title", "Moja"}}}, {"contentDetails", {{"itemCount", 4}}}}}}})}};
  }
  std::vector<std::string> requests() { return server.take_log(); }
};

TEST_F(YoutubeSignIn, ARoundTripStoresTheAccountWithNoSecretInTheClear) {
  server.set_routes(routes(Json{{"code", "the-code"}},
                           Json{{"access_token", "ACCESS-SECRET-1"}, {"refresh_token", "REFRESH-SECRET-1"}, {"expires_in", 3599}}));
  Json started = call("youtube_connect").value;
  EXPECT_EQ(started["busy"], true);
  EXPECT_EQ(started["progress"], Json::parse(R"({"active":true,"stage":"login","done":0,"total":0})"));
  // A second press while it runs starts nothing more.
  EXPECT_EQ(call("youtube_connect").value["busy"], true);
  wait_job();

  Json status = last("youtube:changed");
  EXPECT_EQ(status["connected"], true) << status.dump();
  EXPECT_EQ(status["channel"], "Kanał Oli");
  EXPECT_EQ(status["lists"], Json::parse(R"([{"id":"LLola","title":"Polubione filmy","count":0},
    {"id":"UUola","title":"Przesłane filmy","count":0},{"id":"PLola1","title":"Moja","count":4}])"));
  EXPECT_EQ(status["error"], nullptr);
  EXPECT_EQ(status["progress"]["active"], false);

  // The consent address: the nine parameters in order, the encoded ones encoded.
  auto log = requests();
  ASSERT_GE(log.size(), 3u);
  const std::string consent = log[0].substr(4);
  auto p = query_of(consent);
  const std::string redirect = p["redirect_uri"];
  ASSERT_TRUE(redirect.starts_with("http://127.0.0.1:")) << consent;
  EXPECT_EQ(consent, "/o/oauth2/v2/auth?client_id=builtin-id.apps&redirect_uri=" + oauth::percent_encode(redirect) +
                         "&response_type=code&scope=" + oauth::percent_encode("https://www.googleapis.com/auth/youtube.readonly") +
                         "&code_challenge=" + p["code_challenge"] + "&code_challenge_method=S256&state=" + p["state"] +
                         "&access_type=offline&prompt=consent");
  EXPECT_NE(consent.find("redirect_uri=http%3A%2F%2F127.0.0.1%3A"), std::string::npos);
  EXPECT_EQ(p["state"].size(), 43u);

  // The exchange: the code, the client, the same redirect address and the verifier of the challenge.
  const std::string prefix = "POST /token code=the-code&client_id=builtin-id.apps&client_secret=builtin-secret&redirect_uri=" +
                             oauth::percent_encode(redirect) + "&grant_type=authorization_code&code_verifier=";
  ASSERT_TRUE(log[1].starts_with(prefix)) << log[1];
  EXPECT_EQ(oauth::pkce_challenge(log[1].substr(prefix.size())), p["code_challenge"]);
  EXPECT_NE(std::find(log.begin(), log.end(), "AUTH Bearer ACCESS-SECRET-1"), log.end());

  // No token in the clear anywhere under the test's folders, nor in the log.
  EXPECT_EQ(files_holding("REFRESH-SECRET-1"), std::vector<std::string>{});
  EXPECT_EQ(files_holding("ACCESS-SECRET-1"), std::vector<std::string>{});
  EXPECT_EQ(log::captured().find("SECRET"), std::string::npos);
  EXPECT_NE(log::captured().find("czekam na zgodę w przeglądarce, port "), std::string::npos);

  // And the account comes back at the next start.
  auto saved = youtube::youtube_account_copy(*youtube);
  youtube->account = {};
  youtube::load_youtube_account(app);
  EXPECT_EQ(youtube::youtube_account_copy(*youtube), saved);
  EXPECT_EQ(saved.refresh_token, "REFRESH-SECRET-1");

  // The cached token serves the next requests without the token endpoint.
  auto token = youtube::youtube_access_token(*youtube, youtube::youtube_settings());
  EXPECT_EQ(token.value(), "ACCESS-SECRET-1");
  EXPECT_TRUE(requests().empty());
}

TEST_F(YoutubeSignIn, AFailedNewSignInLeavesTheWorkingAccountAsItWas) {
  struct Case {
    const char* what;
    Json consent;
    Json token_answer;
    int token_status;
    const char* error;
  };
  const Case cases[] = {
      {"consent refused", Json{{"error", "access_denied"}}, Json::object(), 200, "zgoda nieudzielona: access_denied"},
      {"no refresh token", Json{{"code", "c"}}, Json{{"access_token", "a"}}, 200,
       "Google nie przysłał klucza odnawiania — odbierz programowi dostęp na koncie Google i spróbuj jeszcze raz"},
      {"the exchange refused", Json{{"code", "c"}}, Json{{"error", "invalid_grant"}, {"error_description", "Bad code"}}, 400,
       "Google odmówił (400): Bad code (invalid_grant)"},
  };
  connect("WORKING-REFRESH");
  cache_token("working-access");
  youtube::save_youtube_account(app);
  const std::string file_before = file_text(account_file());
  for (const Case& c : cases) {
    server.set_routes(routes(c.consent, c.token_answer, c.token_status));
    call("youtube_connect");
    wait_job();
    Json status = last("youtube:changed");
    EXPECT_EQ(status["connected"], true) << c.what;
    EXPECT_EQ(status["channel"], "Kanał Ali") << c.what;
    EXPECT_EQ(status["error"], c.error) << c.what;
    EXPECT_EQ(youtube->account.refresh_token, "WORKING-REFRESH") << c.what;
    EXPECT_EQ(youtube->token->text, "working-access") << c.what;
    EXPECT_EQ(file_text(account_file()), file_before) << c.what;
  }
  EXPECT_NE(log::captured().find("logowanie do YouTube nie powiodło się: zgoda nieudzielona: access_denied"),
            std::string::npos);
}

TEST_F(YoutubeSignIn, ASignOutWhileTheBrowserIsOpenKeepsNothingOfTheSignIn) {
  // The code exchange takes its time; the user signs out meanwhile.
  Json r = routes(Json{{"code", "c"}}, Json{{"access_token", "a"}, {"refresh_token", "LATE-REFRESH"}});
  r["POST /token"]["delay"] = 1.5;
  server.set_routes(r);
  call("youtube_connect");
  call("youtube_disconnect");
  wait_job();
  EXPECT_EQ(last("youtube:changed")["connected"], false);
  EXPECT_EQ(last("youtube:changed")["error"], "wylogowano w trakcie logowania");
  EXPECT_FALSE(youtube->account.refresh_token.has_value());
  EXPECT_EQ(files_holding("LATE-REFRESH"), std::vector<std::string>{});
}

// The sign-in ends at the sign-out while the browser still waits for the consent page. The test
// build's stand-in browser must be done once the sign-in is: one still reading the late page when
// the process exits uses the TLS library while the exit tears it down, and the process crashes.
// This page leads nowhere, so the browser's last word is its warning in the log.
TEST_F(YoutubeSignIn, ASignOutWhileTheConsentPageLoadsLeavesNoBrowserAtWork) {
  Json r = routes(Json{{"code", "c"}}, Json{{"access_token", "a"}, {"refresh_token", "LATE-REFRESH"}});
  r["/o/oauth2/v2/auth"] = Json{{"delay", 1.5}, {"status", 200}, {"body", "<p>Zaloguj się</p>"}};
  server.set_routes(r);
  call("youtube_connect");
  ASSERT_TRUE(wait_until([&] {
    for (const auto& line : requests())
      if (line.starts_with("GET /o/oauth2/v2/auth?")) return true;
    return false;
  }));
  call("youtube_disconnect");
  wait_job();
  EXPECT_EQ(last("youtube:changed")["error"], "wylogowano w trakcie logowania");
  EXPECT_NE(log::captured().find("zastępcza przeglądarka: brak przekierowania ze strony zgody"), std::string::npos);
  EXPECT_TRUE(requests().empty());
  EXPECT_FALSE(youtube->account.refresh_token.has_value());
}

TEST_F(YoutubeSignIn, TheChannelIsNamedByItsTitleOrAsAnAccount) {
  struct Case {
    Json answer;
    const char* title;
  };
  const Case cases[] = {
      {Json{{"items", {{{"snippet", {{"title", "Ala"}}}}}}}, "Ala"},
      {Json{{"items", {{{"snippet", {{"title", ""}}}}}}}, ""},
      {Json{{"items", Json::array()}}, "konto YouTube"},
      {Json{{"items", {{{"snippet", {{"title", nullptr}}}}}}}, "konto YouTube"},
      {Json::object(), "konto YouTube"},
  };
  for (const Case& c : cases) {
    server.set_routes(Json{{"/youtube/v3/channels?part=snippet&mine=true", reply(c.answer)}});
    EXPECT_EQ(youtube::youtube_channel_title("t", youtube::youtube_settings()).value(), c.title) << c.answer.dump();
  }
}

}  // namespace
}  // namespace nuvra::testing
