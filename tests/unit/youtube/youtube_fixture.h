#pragma once
// The harness of the YouTube account: the account object with the queue, the library and the
// settings it works with, the commands, a private data folder and key file, and one fake server
// over real TLS on 127.0.0.1 standing in for the consent page, the token endpoint, the Data API
// and the site's oEmbed endpoint, which the test build's overrides point at. The browser is the
// test build's consent follower: it takes the consent page's redirect to the loopback listener.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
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
#include "youtube/account_store.h"
#include "youtube/commands.h"
#include "youtube/oauth/consent_page.h"
#include "youtube/youtube.h"

namespace nuvra::testing {

inline const char* const kYoutubeEnv[] = {
    "NUVRA_TEST_SECRET_KEY_FILE",    "NUVRA_TEST_GOOGLE_AUTH_HOST",        "NUVRA_TEST_GOOGLE_TOKEN_HOST",
    "NUVRA_TEST_YOUTUBE_API_HOST",   "NUVRA_TEST_YOUTUBE_OEMBED_HOST",     "NUVRA_TEST_CA_FILE",
    "NUVRA_TEST_YOUTUBE_CLIENT",     "NUVRA_TEST_CONSENT_BROWSER",         "NUVRA_TEST_YOUTUBE_REDIRECT_WAIT_MS",
    "NUVRA_TEST_YOUTUBE_REQUEST_LIMIT_MS"};

class YoutubeHarness : public AppHarness<> {
 protected:
  YoutubeHarness() {
    use_temp_folder(true);
    ::setenv("NUVRA_TEST_SECRET_KEY_FILE", (dir / "keys" / "account-key").c_str(), 1);
    for (const char* v : {"NUVRA_TEST_GOOGLE_AUTH_HOST", "NUVRA_TEST_GOOGLE_TOKEN_HOST", "NUVRA_TEST_YOUTUBE_API_HOST",
                          "NUVRA_TEST_YOUTUBE_OEMBED_HOST"})
      ::setenv(v, server.origin().c_str(), 1);
    ::setenv("NUVRA_TEST_CA_FILE", server.cert().c_str(), 1);
    ::setenv("NUVRA_TEST_YOUTUBE_CLIENT", "builtin-id.apps:builtin-secret", 1);
    ::setenv("NUVRA_TEST_CONSENT_BROWSER", "follow", 1);
    ::setenv("NUVRA_TEST_YOUTUBE_REDIRECT_WAIT_MS", "60000", 1);
    youtube = std::make_shared<Youtube>();
    playlist = std::make_shared<Playlist>();
    library = std::make_shared<Library>();
    settings = std::make_shared<Settings>();
    app.manage(youtube);
    app.manage(playlist);
    app.manage(library);
    app.manage(settings);
    app.provide(SpotifyQueueMark{[this](App&) { mark("spotify_clear_loaded"); }});
    app.provide(SaveRequests{[this] {
      store_queue_in_active_list(app);
      mark("save");
    }});
    register_youtube_commands(table);
    caller_label = "library";
  }
  ~YoutubeHarness() override {
    // Every job has ended before the objects go, and so has every stand-in browser a sign-in
    // started: one still at work when the process exits uses the TLS library while the exit tears
    // it down.
    wait_until([&] {
      std::lock_guard lock(youtube->progress_mutex);
      return !youtube->busy.load() && !youtube->loading.load() && youtube->pins.load() == 0;
    });
    oauth::join_stand_in_browsers();
    for (const char* v : kYoutubeEnv) ::unsetenv(v);
  }

  // Waits for the running job to end, its closing broadcast and the stand-in browser it started.
  void wait_job() {
    ASSERT_TRUE(wait_until([&] {
      auto last = this->last("youtube:changed");
      return !youtube->busy.load() && !youtube->loading.load() && youtube->pins.load() == 0 && last.is_object() &&
             !last["busy"].get<bool>() &&
             !last["loading"].get<bool>() && !last["progress"]["active"].get<bool>();
    }));
    oauth::join_stand_in_browsers();
  }

  // A connected account, as a sign-in leaves it.
  void connect(std::string refresh = "refresh-1") {
    std::lock_guard lock(youtube->account_mutex);
    youtube->account.refresh_token = std::move(refresh);
    youtube->account.channel = "Kanał Ali";
  }
  void cache_token(const std::string& access = "acc") {
    std::lock_guard lock(youtube->token_mutex);
    youtube->token = CachedToken{access, std::chrono::steady_clock::now() + std::chrono::hours(1)};
  }
  static Json reply(const Json& body, int status = 200) { return Json{{"status", status}, {"body", body.dump()}}; }

  std::string account_file() const { return app_dir() + "/youtube.json"; }
  // Every file under the test's folder (data folder, key folder) that holds `needle`.
  std::vector<std::string> files_holding(const std::string& needle) const {
    std::vector<std::string> found;
    for (const auto& f : std::filesystem::recursive_directory_iterator(dir))
      if (f.is_regular_file() && file_text(f.path().string()).find(needle) != std::string::npos)
        found.push_back(f.path().string());
    return found;
  }

  FakeCatalogue server;
  std::shared_ptr<Youtube> youtube;
  std::shared_ptr<Playlist> playlist;
  std::shared_ptr<Library> library;
  std::shared_ptr<Settings> settings;
};

// A page of the Data API's playlist items.
inline Json item_page(int first, int count, std::optional<std::string> next, int total) {
  Json items = Json::array();
  for (int i = first; i < first + count; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "vid%08d", i);
    items.push_back(Json{{"snippet", {{"title", "Film " + std::to_string(i)}}}, {"contentDetails", {{"videoId", id}}}});
  }
  Json page{{"items", items}, {"pageInfo", {{"totalResults", total}}}};
  if (next) page["nextPageToken"] = *next;
  return page;
}

}  // namespace nuvra::testing
