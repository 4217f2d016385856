// Signing in through a scripted browser against the fake accounts service: the consent address,
// the code exchange, the stored account with no secret in the clear, and the failures.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <thread>

#include "youtube/oauth/percent.h"
#include "youtube/oauth/tokens.h"
#include "spotify_fixture.h"
#include "url_query.h"

namespace nuvra::testing {
namespace {

// The browser: takes the consent address, then goes to the redirect address with the code and
// the state the script says (the real state unless told otherwise).
class ScriptedBrowser : public platform::FakeFramework {
 public:
  // Stands in for the real browser. It parses the address, notes what was sent and fetches the
  // redirect on a second thread, so this call returns without waiting for the page. Calling
  // visit() directly here would lock m twice on one thread, which std::mutex does not allow.
  bool open_uri(const std::string& uri, std::string* cause) override {
    std::lock_guard lock(m);
    opened = uri;
    if (refuse) {
      if (cause) *cause = "no browser";
      return false;
    }
    // A copy is kept in params before the lookups below, because operator[] on a map adds an empty
    // entry for a missing key. The tests therefore see just the keys the address carried.
    auto q = query_of(uri);
    params = q;
    const std::string target = "/?code=" + code + "&state=" + (state ? *state : q["state"]);
    const int port = std::atoi(q["redirect_uri"].substr(q["redirect_uri"].rfind(':') + 1).c_str());
    // Port and target are captured by value because they are locals of this call. The previous
    // thread must be joined before another sign-in: assigning to a joinable std::thread ends the
    // process.
    browser = std::thread([this, target, port] { visit(port, target); });
    return true;
  }
  // A bare HTTP client for the redirect address. If the connection fails, answer keeps its earlier
  // text.
  void visit(int port, const std::string& target) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
      (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
      std::string page;
      char buffer[4096];
      // Reads until the peer closes the connection or an error comes back, so the whole page is
      // gathered without looking at its length header.
      for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) page.append(buffer, static_cast<std::size_t>(n));
      // The lock is taken after the network work, just to hand over the page, so a slow answer
      // never holds up a reader of the other fields.
      std::lock_guard lock(m);
      answer = page;
    }
    ::close(fd);
  }
  // The thread uses m and answer, so it has to end before the members go. Destroying a joinable
  // std::thread would also end the process.
  ~ScriptedBrowser() override {
    if (browser.joinable()) browser.join();
  }

  // Held by open_uri() for its whole run and by visit() while it stores the page.
  std::mutex m;
  std::string opened, answer, code = "the-code";
  // Empty means the state from the consent address is sent back unchanged; a value is sent in its
  // place.
  std::optional<std::string> state;
  std::map<std::string, std::string> params;
  bool refuse = false;
  std::thread browser;
};

class SpotifySignIn : public SpotifyHarness<ScriptedBrowser> {
 protected:
  // The client id is set up front, so a sign-in can start. Log capture begins here too, so the
  // tests can search what the sign-in logged.
  SpotifySignIn() {
    spotify->account.client_id = "myclient42";
    capture_log(log::Level::Info);
  }
  // Answers for the steps after the consent: the token exchange, the profile and one playlist.
  // Tests vary the token answer alone and keep the rest working.
  Json routes(Json token_answer) {
    return Json{{"POST /api/token", reply(token_answer)},
                {"/v1/me", reply(Json{{"display_name", "Ala Kowalska"}, {"id", "ala"}})},
                {"/v1/me/playlists", reply(Json{{"items", Json::array({Json{{"id", "p1"}, {"name", "Mix"}}})}})}};
  }
};

// Follows one successful sign-in from the command to the stored file, then reloads that file to
// show that the sealed token can be read back.
TEST_F(SpotifySignIn, ARoundTripStoresTheAccountWithNoSecretInTheClear) {
  server.set_routes(routes(Json{{"access_token", "ACCESS-SECRET-1"}, {"refresh_token", "REFRESH-SECRET-1"}, {"expires_in", 3600}}));
  Json started = call("spotify_connect").value;
  // The command answers while the sign-in is still running, so its value shows the busy state and
  // not the outcome.
  EXPECT_EQ(started["busy"], true);
  EXPECT_EQ(started["error"], nullptr);
  // A second press while it runs starts nothing more.
  EXPECT_EQ(call("spotify_connect").value["busy"], true);
  wait_job();

  // wait_job() has seen a broadcast with both busy and loading false, so this is the final state
  // and not one sent along the way.
  Json status = last("spotify:changed");
  EXPECT_EQ(status["connected"], true) << status.dump();
  EXPECT_EQ(status["user"], "Ala Kowalska");
  // The liked tracks come first as a fixed list of their own, ahead of the one playlist the fake
  // service returned.
  EXPECT_EQ(status["lists"], Json::parse(R"([{"id":"liked","title":"Polubione utwory","count":0},{"id":"p1","title":"Mix","count":0}])"));
  EXPECT_EQ(status["error"], nullptr);

  // The consent address, key by key.
  std::map<std::string, std::string> p = fw.params;
  EXPECT_TRUE(fw.opened.starts_with(server.origin() + "/authorize?client_id=myclient42&response_type=code&redirect_uri=http%3A%2F%2F127.0.0.1%3A"))
      << fw.opened;
  EXPECT_NE(fw.opened.find("&scope=streaming%20user-read-private%20user-read-email%20playlist-read-private%20"
                           "playlist-read-collaborative%20user-library-read&code_challenge_method=S256&code_challenge="),
            std::string::npos);
  // An S256 challenge is 32 hash bytes in unpadded base64url: 256 bits at 6 per character need 43
  // characters.
  EXPECT_EQ(p["code_challenge"].size(), 43u);
  EXPECT_EQ(p["state"].size(), 43u);
  EXPECT_NE(fw.answer.find("Gotowe"), std::string::npos);

  // The exchange: the same redirect address, the verifier whose challenge was sent.
  auto log = server.take_log();
  ASSERT_FALSE(log.empty());
  // The scripted browser reads the consent address without fetching it from the server, so the
  // exchange is the first request logged.
  const std::string exchange = log[0];
  // The prefix stops right after "code_verifier=", so what remains of the line is the verifier
  // itself.
  const std::string prefix = "POST /api/token grant_type=authorization_code&code=the-code&redirect_uri=" +
                             oauth::percent_encode(p["redirect_uri"]) + "&client_id=myclient42&code_verifier=";
  ASSERT_TRUE(exchange.starts_with(prefix)) << exchange;
  // The verifier is random, so it can't be compared with a fixed text. Hashing it again must give
  // the challenge sent earlier.
  EXPECT_EQ(oauth::pkce_challenge(exchange.substr(prefix.size())), p["code_challenge"]);
  EXPECT_NE(std::find(log.begin(), log.end(), "AUTH Bearer ACCESS-SECRET-1"), log.end());

  // Nothing under the data folder and nothing in the log holds a token in the clear.
  for (const auto& f : std::filesystem::recursive_directory_iterator(dir)) {
    // The recursive walk also yields directories, which have no text to read.
    if (!f.is_regular_file()) continue;
    const std::string text = file_text(f.path().string());
    EXPECT_EQ(text.find("REFRESH-SECRET-1"), std::string::npos) << f.path();
    EXPECT_EQ(text.find("ACCESS-SECRET-1"), std::string::npos) << f.path();
  }
  const std::string logged = log::captured();
  // Both tokens contain this word, so one search covers them.
  EXPECT_EQ(logged.find("SECRET"), std::string::npos) << logged;
  // Shows that the account file was really written; without it the searches above would also pass
  // on an empty folder.
  EXPECT_NE(file_text(account_file()).find("\"user\": \"Ala Kowalska\""), std::string::npos);

  // And the account comes back at the next start.
  auto saved = spotify::account_copy(*spotify);
  // Emptied in memory first, so what the next comparison finds can have come only from the file.
  spotify->account = {};
  spotify::load_spotify_account(app);
  EXPECT_EQ(spotify::account_copy(*spotify), saved);
  EXPECT_EQ(saved.refresh_token, "REFRESH-SECRET-1");
}

// Each case starts from an account that looks signed in, so the checks also show that a failed
// attempt clears the earlier user and leaves no access token.
TEST_F(SpotifySignIn, FailuresEndDisconnectedWithTheirMessage) {
  struct Case {
    const char* what;
    // Runs after the loop has reset the browser and the account, so a script can override either.
    std::function<void()> script;
    Json token_answer;
    const char* error;
  };
  // The case that shortens the redirect wait to 1500 ms stands last, because the setting stays in
  // the environment until the fixture is destroyed. A case added after it would run with the short
  // wait.
  const Case cases[] = {
      {"no refresh token in the answer, a stale one stored",
       [&] { spotify->account.refresh_token = "stale-from-before"; }, Json{{"access_token", "a"}},
       "Spotify nie przysłał klucza odnawiania"},
      {"no access token", [] {}, Json{{"refresh_token", "r"}}, "odpowiedź bez tokenu dostępu"},
      {"no browser", [&] { fw.refuse = true; }, Json{{"access_token", "a"}, {"refresh_token", "r"}},
       "nie mogę otworzyć przeglądarki: no browser"},
      {"a redirect with another state is refused",
       [&] {
         fw.state = "forged";
         ::setenv("NUVRA_TEST_SPOTIFY_REDIRECT_WAIT_MS", "1500", 1);
       },
       Json{{"access_token", "a"}, {"refresh_token", "r"}}, "upłynął czas oczekiwania na zgodę"},
  };
  for (const Case& c : cases) {
    // open_uri() assigns a new thread, so the one from the previous case must be joined first. The
    // case with no browser starts none, hence the check.
    if (fw.browser.joinable()) fw.browser.join();
    fw.refuse = false;
    fw.state.reset();
    {
      // The scope ends the lock before the command below starts work on the same account.
      std::lock_guard lock(spotify->account_mutex);
      spotify->account.refresh_token = "earlier";
      spotify->account.user = "Earlier";
    }
    c.script();
    server.set_routes(routes(c.token_answer));
    (void)server.take_log();
    call("spotify_connect");
    wait_job();
    Json status = last("spotify:changed");
    EXPECT_EQ(status["connected"], false) << c.what;
    EXPECT_EQ(status["user"], nullptr) << c.what;
    EXPECT_EQ(status["error"], c.error) << c.what;
    // The client id outlives a failed sign-in, so the user can try again without entering it.
    EXPECT_EQ(status["configured"], true) << c.what;
    EXPECT_FALSE(spotify->token.has_value()) << c.what;
    // The case is picked by the start of its description; rewording that text would silently skip
    // these checks.
    if (std::string(c.what).starts_with("a redirect")) {
      // The forged redirect got the failure page and no code was exchanged.
      if (fw.browser.joinable()) fw.browser.join();
      // Read after the join, so the page is complete.
      EXPECT_NE(fw.answer.find("Nie udało się"), std::string::npos) << fw.answer;
      EXPECT_TRUE(server.take_log().empty());
    }
  }
}

// Signs out while the token exchange is under way, and checks that the late tokens reach neither
// memory nor the file.
TEST_F(SpotifySignIn, ASignOutDuringTheSignInKeepsNothingOfIt) {
  Json r = routes(Json{{"access_token", "ACCESS-LATE"}, {"refresh_token", "REFRESH-LATE"}});
  r["POST /api/token"]["trickle"] = 0.03;  // the exchange answers slowly
  server.set_routes(r);
  call("spotify_connect");
  // The sign-out must come after the exchange has reached the server. Each poll empties the log,
  // so the later check sees just the requests made afterwards.
  ASSERT_TRUE(wait_until([&] {
    for (const auto& line : server.take_log())
      if (line.starts_with("POST /api/token")) return true;
    return false;
  }));
  call("spotify_disconnect");
  wait_job();
  Json status = last("spotify:changed");
  EXPECT_EQ(status["connected"], false);
  EXPECT_EQ(status["user"], nullptr);
  EXPECT_FALSE(spotify->token.has_value());
  EXPECT_FALSE(spotify::account_copy(*spotify).refresh_token.has_value());
  // Nothing after the exchange was asked for, and the file holds no sign-in.
  for (const auto& line : server.take_log()) EXPECT_FALSE(line.starts_with("GET /v1/")) << line;
  // The null shows that the file was written in its signed-out form, which a search for the late
  // token alone would not prove.
  EXPECT_NE(file_text(account_file()).find("\"refresh_token\": null"), std::string::npos);
}

// The label falls back from the display name to the id and then to "Spotify". The playlists answer
// 503 throughout, which is logged but leaves the account connected and its error null.
TEST_F(SpotifySignIn, TheAccountIsLabelledByNameOrIdAndListsThatFailDoNotFailIt) {
  capture_log();
  struct Case {
    Json profile;
    const char* user;
  };
  const Case cases[] = {{Json{{"display_name", nullptr}, {"id", "ala"}}, "ala"}, {Json::object(), "Spotify"}};
  for (const Case& c : cases) {
    if (fw.browser.joinable()) fw.browser.join();
    server.set_routes(Json{{"POST /api/token", reply(Json{{"access_token", "a"}, {"refresh_token", "r"}})},
                           {"/v1/me", reply(c.profile)},
                           {"/v1/me/playlists", reply(Json{{"error", {{"message", "down"}}}}, 503)}});
    call("spotify_connect");
    wait_job();
    Json status = last("spotify:changed");
    EXPECT_EQ(status["connected"], true);
    EXPECT_EQ(status["user"], c.user);
    EXPECT_EQ(status["error"], nullptr);
  }
  // Searched once after the loop, so a matching line from either case is enough.
  EXPECT_NE(log::captured().find("zalogowano, ale playlisty nie przyszły: Spotify odmówił (503): down"), std::string::npos);
}

}  // namespace
}  // namespace nuvra::testing
