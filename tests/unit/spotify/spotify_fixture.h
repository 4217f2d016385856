#pragma once
// The harness of the Spotify account: the account object with the queue, the library and the
// settings it works with, the commands, a private data folder and key file, and a fake accounts
// service and Web API over real TLS on 127.0.0.1 that the test build's overrides point at.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "app_harness.h"
#include "fake_catalogue.h"
#include "library/library.h"
#include "library/library_hooks.h"
#include "library/queue_mirror.h"
#include "playlist/playlist.h"
#include "settings/settings.h"
#include "spotify/account_store.h"
#include "spotify/commands.h"
#include "spotify/spotify.h"
#include "spotify/spotify_settings.h"

namespace nuvra::testing {

template <class Framework = platform::FakeFramework>
class SpotifyHarness : public AppHarness<Framework> {
 protected:
  using Base = AppHarness<Framework>;
  using Base::file_text;
  using Base::wait_until;
  SpotifyHarness() {
    this->use_temp_folder(true);
    ::setenv("NUVRA_TEST_SECRET_KEY_FILE", (this->dir / "keys" / "account-key").c_str(), 1);
    ::setenv("NUVRA_TEST_SPOTIFY_ACCOUNTS_HOST", server.origin().c_str(), 1);
    ::setenv("NUVRA_TEST_SPOTIFY_API_HOST", server.origin().c_str(), 1);
    ::setenv("NUVRA_TEST_CA_FILE", server.cert().c_str(), 1);
    ::setenv("NUVRA_TEST_SPOTIFY_REDIRECT_WAIT_MS", "60000", 1);
    spotify = std::make_shared<Spotify>();
    playlist = std::make_shared<Playlist>();
    library = std::make_shared<Library>();
    settings = std::make_shared<Settings>();
    this->app.manage(spotify);
    this->app.manage(playlist);
    this->app.manage(library);
    this->app.manage(settings);
    this->app.provide(YoutubeQueueMark{[this](App&) { this->mark("youtube_clear_loaded"); }});
    this->app.provide(SaveRequests{[this] {
      store_queue_in_active_list(this->app);
      this->mark("save");
    }});
    register_spotify_commands(this->table);
    this->caller_label = "library";
  }
  ~SpotifyHarness() override {
    // Every job has ended before the objects go.
    wait_until([&] { return !spotify->busy.load() && !spotify->loading.load(); });
    for (const char* v : {"NUVRA_TEST_SPOTIFY_ACCOUNTS_HOST", "NUVRA_TEST_SPOTIFY_API_HOST", "NUVRA_TEST_CA_FILE",
                          "NUVRA_TEST_SECRET_KEY_FILE", "NUVRA_TEST_SPOTIFY_REDIRECT_WAIT_MS"})
      ::unsetenv(v);
  }

  // Waits for the running job to end and its broadcast to be made.
  void wait_job() {
    ASSERT_TRUE(wait_until([&] {
      auto last = this->last("spotify:changed");
      return !spotify->busy.load() && !spotify->loading.load() && last.is_object() && !last["busy"].template get<bool>() &&
             !last["loading"].template get<bool>();
    }));
  }

  // A connected account: the client id and a refresh token, as a sign-in leaves them.
  void connect(std::string refresh = "refresh-1") {
    std::lock_guard lock(spotify->account_mutex);
    spotify->account.client_id = "client1";
    spotify->account.refresh_token = std::move(refresh);
    spotify->account.user = "Ala";
  }
  // The token endpoint answers with this access token from now on.
  Json token_route(const std::string& access, int expires = 3600) {
    return Json{{"POST /api/token", {{"body", Json{{"access_token", access}, {"expires_in", expires}}.dump()}}}};
  }
  static Json reply(const Json& body, int status = 200) {
    return Json{{"status", status}, {"body", body.dump()}};
  }

  std::string account_file() const { return this->app_dir() + "/spotify-account.json"; }

  FakeCatalogue server;
  std::shared_ptr<Spotify> spotify;
  std::shared_ptr<Playlist> playlist;
  std::shared_ptr<Library> library;
  std::shared_ptr<Settings> settings;
};

// A track object as the Web API answers it.
inline Json api_track(const std::string& id, const std::string& name, std::vector<std::string> artists = {"A"},
                      int ms = 215000) {
  Json a = Json::array();
  for (const auto& n : artists) a.push_back(Json{{"name", n}});
  return Json{{"type", "track"}, {"id", id}, {"name", name}, {"artists", a}, {"album", {{"name", "Album"}}},
              {"duration_ms", ms}};
}

}  // namespace nuvra::testing
