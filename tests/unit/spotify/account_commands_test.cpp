// The account commands: the client id's rules, signing out, the refused consent, and the
// commands that start nothing when they may not.
#include <gtest/gtest.h>

#include "spotify/account_store.h"
#include "spotify_fixture.h"

namespace nuvra::testing {
namespace {

// Calls the account commands by name on a shared harness and compares the places where their
// result shows: the returned status, the last spotify:changed event, the state in memory and the
// account file. State is put in place by connect() and by setting fields such as the token or the
// loaded mark, then the command runs and the state is read back. A command that starts a job
// answers before the job is done, so wait_job() must come before the final event and the file are
// read.
class SpotifyCommands : public SpotifyHarness<> {};

// A bad id and a blank one end differently. "abc-123" is refused with a message and leaves
// "client1" and its sign-in alone, while "   " is accepted, clears the id and signs out. Space
// around an id is trimmed first, including the non-breaking U+00A0 and the wide U+2003.
TEST_F(SpotifyCommands, ConfigureKeepsOnlyLettersAndDigitsAndAClientChangeSignsOut) {
  struct Case {
    const char* lang;
    const char* id;
    const char* stored;    // the client id afterwards
    bool connected;        // the sign-in survives
    const char* error;     // null: none
  };
  const Case cases[] = {
      {"pl", "  client1  ", "client1", true, nullptr},             // the same id: still connected
      {"pl", "\u00a0abc123\u2003", "abc123", false, nullptr},         // another id: signed out
      {"pl", "abc-123", "client1", true, "identyfikator klienta ma tylko litery i cyfry"},
      {"en", "zażółć", "client1", true, "the client ID contains only letters and digits"},
      {"pl", "   ", "", false, nullptr},                              // cleared
  };
  for (const Case& c : cases) {
    // Signs in afresh as client1, because an earlier case may have stored another id. Without it
    // the "abc-123" case would find "abc123" in the store.
    connect();
    // A token good for another hour, so that if it is gone afterwards the command dropped it and
    // not its age.
    spotify->token = CachedToken{"old-access", std::chrono::steady_clock::now() + std::chrono::hours(1)};
    settings->set_lang(c.lang);
    forget_history();
    Json status = call("spotify_configure", {{"clientId", c.id}}).value;
    auto stored = spotify::account_copy(*spotify);
    EXPECT_EQ(stored.client_id, c.stored) << c.id;
    EXPECT_EQ(status["connected"], c.connected) << c.id;
    // Configured follows the id alone: "abc123" gives configured without connected, the blank id
    // gives neither.
    EXPECT_EQ(status["configured"], std::string(c.stored) != "") << c.id;
    // The null pointer is turned into JSON null by hand, since a JSON string cannot be built from
    // a null char pointer.
    EXPECT_EQ(status["error"], c.error ? Json(c.error) : Json(nullptr)) << c.id;
    // The old client's access token goes with its sign-in.
    EXPECT_EQ(spotify->token.has_value(), c.connected) << c.id;
    if (!c.connected) {
      EXPECT_FALSE(stored.user.has_value());
      EXPECT_TRUE(stored.lists.empty());
    }
    // Saved and broadcast even when nothing changed.
    EXPECT_EQ(last("spotify:changed"), status) << c.id;
    EXPECT_TRUE(std::filesystem::exists(account_file()));
  }
}

TEST_F(SpotifyCommands, DisconnectKeepsTheClientAndForgetsTheRest) {
  connect();
  // The lists, the mark, the error and the token all get a value first, so the empty fields below
  // are the work of the command and not the starting state.
  spotify->account.lists = {{"liked", "L", 0}};
  spotify->loaded = "liked";
  spotify->error = "stare";
  spotify->token = CachedToken{"a", std::chrono::steady_clock::now() + std::chrono::hours(1)};
  Json status = call("spotify_disconnect").value;
  // The whole object is compared, so an extra key fails as well as a wrong value.
  EXPECT_EQ(status, Json::parse(R"({"configured":true,"connected":false,"user":null,"busy":false,"loading":false,
                                    "lists":[],"loaded":null,"error":null,"redirect":"http://127.0.0.1"})"));
  EXPECT_FALSE(spotify->token.has_value());
  EXPECT_EQ(last("spotify:changed"), status);
  const std::string file = file_text(account_file());
  EXPECT_NE(file.find("\"client_id\": \"client1\""), std::string::npos) << file;
  // The key stays in the file with null as its value; a file without the key would fail here.
  EXPECT_NE(file.find("\"refresh_token\": null"), std::string::npos) << file;
}

TEST_F(SpotifyCommands, JobsDoNotStartSignedOutOrTwice) {
  // Signed out: the answers are the status, nothing starts, nothing is sent.
  for (const auto& [name, args] : std::vector<std::pair<const char*, Json>>{
           {"spotify_reload", Json::object()}, {"spotify_load", {{"list", "liked"}, {"append", false}}}}) {
    forget_history();
    EXPECT_EQ(call(name, args).value, call("spotify_status").value) << name;
    EXPECT_TRUE(fw.emitted().empty()) << name;
    EXPECT_FALSE(spotify->loading.load());
  }
  // A list job running: neither a reload nor a second load starts.
  connect();
  // Raised by hand in place of a real job, which keeps the test free of timing.
  spotify->loading = true;
  for (const char* name : {"spotify_reload", "spotify_load"}) {
    forget_history();
    // The signed-out half tried a replacing load, this half tries an appending one, so both kinds
    // are seen to be held back.
    Json args = std::string(name) == "spotify_load" ? Json{{"list", "liked"}, {"append", true}} : Json::object();
    EXPECT_EQ(call(name, args).value, call("spotify_status").value) << name;
    EXPECT_TRUE(fw.emitted().empty()) << name;
  }
  // No job is running that would lower the flag, so the test lowers it itself.
  spotify->loading = false;
  // Nothing above drained the server's list of requests, so this one check covers both halves.
  EXPECT_TRUE(server.take_requests().empty());
}

// connect() is not called, so there is no client id. The refusal arrives as the error of an
// ordinary status, not as a failed call.
TEST_F(SpotifyCommands, ConnectWithoutAClientIdAsksForOneAndStartsNothing) {
  settings->set_lang("en");
  Json status = call("spotify_connect").value;
  EXPECT_EQ(status["error"], "enter the Spotify client ID first");
  EXPECT_EQ(status["busy"], false);
  EXPECT_EQ(last("spotify:changed"), status);
}

TEST_F(SpotifyCommands, AReloadReplacesTheListsOrReportsTheRefusedConsent) {
  connect();
  server.set_routes(Json{{"POST /api/token", reply(Json{{"access_token", "acc"}, {"expires_in", 3600}})},
                         {"/v1/me/playlists", reply(Json{{"items", Json::array({Json{{"id", "p1"}, {"name", "Mix"},
                                                                                     {"tracks", {{"total", 7}}}}})},
                                                         {"next", nullptr}})}});
  Json started = call("spotify_reload").value;
  EXPECT_EQ(started["loading"], true);
  wait_job();
  Json done = last("spotify:changed");
  EXPECT_EQ(done["lists"], Json::parse(R"([{"id":"liked","title":"Polubione utwory","count":0},
                                          {"id":"p1","title":"Mix","count":7}])"));
  EXPECT_EQ(done["error"], nullptr);
  EXPECT_NE(file_text(account_file()).find("\"Mix\""), std::string::npos);

  // The service refuses the stored consent: the account is forgotten, saved, and told in the
  // user's language.
  settings->set_lang("en");
  server.set_routes(Json{{"POST /api/token", reply(Json{{"error", "invalid_grant"}, {"error_description", "Refresh token revoked"}}, 400)}});
  // The first reload was given a token for 3600 seconds. Left in the cache it would still serve,
  // the token route would not be asked and the refusal would not be met.
  spotify->token.reset();
  spotify->loaded = "p1";
  call("spotify_reload");
  wait_job();
  done = last("spotify:changed");
  EXPECT_EQ(done["connected"], false);
  // Only the sign-in is lost: the client id stays, so the user can sign in again without entering
  // it.
  EXPECT_EQ(done["configured"], true);
  EXPECT_EQ(done["lists"], Json::array());
  EXPECT_EQ(done["loaded"], nullptr);
  EXPECT_EQ(done["error"], "consent expired — sign in again");
  EXPECT_NE(file_text(account_file()).find("\"refresh_token\": null"), std::string::npos);
}

TEST_F(SpotifyCommands, ClearingTheLoadedMarkBroadcastsOnlyWhenThereWasOne) {
  spotify::spotify_clear_loaded(app);
  EXPECT_TRUE(fw.emitted().empty());
  spotify->loaded = "liked";
  spotify::spotify_clear_loaded(app);
  EXPECT_EQ(last("spotify:changed")["loaded"], nullptr);
  EXPECT_EQ(events_named("spotify:changed").size(), 1u);
}

}  // namespace
}  // namespace nuvra::testing
