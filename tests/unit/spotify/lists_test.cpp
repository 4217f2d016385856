// The Web API reads and the lists in the play queue: paging, the caps, the skipped items, the
// refusal of another user's playlist, the replacement and the append, a job that a sign-out
// overtakes, and pages that lead nowhere new.
#include <gtest/gtest.h>

#include "spotify/account_commands.h"
#include "spotify/list_loading.h"
#include "spotify/web_api.h"
#include "lone_surrogates.h"
#include "spotify_fixture.h"

namespace nuvra::testing {
namespace {

// Runs the Web API reads and the list jobs against the routes of a test server, and checks the
// requests sent, the play queue, the events and the track cache. Some tests call the read
// functions directly and get the result at once. Others go through the commands, where wait_job()
// must come before the queue or the last event is read. take_requests() hands over the requests
// and empties the list, so a count covers only those since the last call.
class SpotifyLists : public SpotifyHarness<> {
 protected:
  // The cached token keeps token requests out of the server's list; the tests that compare the
  // exact requests, or count them, depend on that.
  SpotifyLists() {
    connect();
    spotify->token = CachedToken{"acc", std::chrono::steady_clock::now() + std::chrono::hours(1)};
  }
  // `total` tracks "t0", "t1", … in pages of 50 under the path; each page offers the next.
  void liked_pages(std::size_t total, Json& routes, const std::string& path = "/v1/me/tracks") {
    // A total of 120 makes pages at offsets 0, 50 and 100 with 50, 50 and 20 tracks; a total of 0
    // makes no route.
    for (std::size_t offset = 0; offset < total; offset += 50) {
      Json items = Json::array();
      for (std::size_t i = offset; i < std::min(total, offset + 50); ++i)
        items.push_back(Json{{"added_at", "x"}, {"track", api_track("t" + std::to_string(i), "Song " + std::to_string(i))}});
      // A full last page offers no next one: with 100 tracks the page at 50 reaches 100, which is
      // not below the total.
      const bool more = offset + 50 < total;
      // The key holds the whole query, so the offset picks the page. The tests that need only one
      // answer give the bare path instead.
      routes[path + "?limit=50&offset=" + std::to_string(offset) + "&additional_types=track"] =
          reply(Json{{"items", items}, {"next", more ? Json("next") : Json(nullptr)}});
    }
  }
};

TEST_F(SpotifyLists, TracksReadWithTheirDefaultsAndTheUnplayableOnesSkipped) {
  // Only "a1" and "b2" may come through. The others fall out as an episode, a local file, a null
  // id, a missing name and an id with a hyphen.
  Json items = Json::array({
      api_track("a1", "One", {"A", "B", "C"}),
      Json{{"type", "episode"}, {"id", "e1"}, {"name", "Talk"}},
      Json{{"is_local", true}, {"id", "l1"}, {"name", "Local"}},
      Json{{"id", nullptr}, {"name", "No id"}},
      Json{{"id", "n1"}},
      Json{{"id", "bad-id"}, {"name", "Hyphen"}},
      Json{{"id", "b2"}, {"name", "Bare"}},
  });
  server.set_routes(Json{{"/v1/search", reply(Json{{"tracks", {{"items", items}}}})}});
  auto found = spotify::search_spotify_tracks(*spotify, "  daft punk ", 10, spotify::spotify_settings());
  ASSERT_TRUE(found.ok()) << found.error();
  ASSERT_EQ(found->size(), 2u);
  EXPECT_EQ(spotify::to_json((*found)[0]), Json::parse(R"({"id":"a1","title":"One","artist":"A, B, C","album":"Album","duration":215.0})"));
  // A track with just an id and a name is kept: the missing artists and album read as empty text,
  // the missing duration as 0.
  EXPECT_EQ(spotify::to_json((*found)[1]), Json::parse(R"({"id":"b2","title":"Bare","artist":"","album":"","duration":0.0})"));
  // The spaces around the query are gone, the one inside is a plus, and the offset of 10 goes
  // through as given.
  EXPECT_EQ(server.take_requests(), std::vector<std::string>{"/v1/search?q=daft+punk&type=track&limit=10&offset=10"});
  // A query of spaces asks nothing.
  EXPECT_TRUE(spotify::search_spotify_tracks(*spotify, " \t ", 0, spotify::spotify_settings())->empty());
  EXPECT_TRUE(server.take_requests().empty());
  // Found tracks are known to the cache: no request for them later.
  EXPECT_EQ(spotify::fetch_spotify_track(*spotify, "a1", spotify::spotify_settings())->title, "One");
  EXPECT_TRUE(server.take_requests().empty());
}

// An escape of a lone surrogate half is valid JSON: the page is read, the half as U+FFFD, and
// every other track of it is still there.
TEST_F(SpotifyLists, ALoneSurrogateEscapeCostsNoTrack) {
  // The page carries the placeholder "@lone@", and the escape is put into the finished text. A
  // JSON value holds decoded text, which has no valid UTF-8 for half of a surrogate pair.
  const std::string page =
      Json{{"items", {api_track("a1", "@lone@"), api_track("b2", "Bare")}}, {"next", nullptr}}.dump();
  for (const auto& c : lone_surrogates()) {
    server.set_routes(Json{{"/v1/search", {{"status", 200}, {"body", with_escape(R"({"tracks":)" + page + "}", c.escaped)}}}});
    auto found = spotify::search_spotify_tracks(*spotify, c.what, 0, spotify::spotify_settings());
    ASSERT_TRUE(found.ok()) << c.what << ": " << found.error();
    ASSERT_EQ(found->size(), 2u) << c.what;
    EXPECT_EQ((*found)[0].title, c.read) << c.what;
    EXPECT_EQ((*found)[1].id, "b2") << c.what;
    EXPECT_EQ((*found)[1].title, "Bare") << c.what;
  }
}

TEST_F(SpotifyLists, TheListsBeginWithTheLikedSongsAndStopAtTwoHundredPlaylists) {
  Json routes = Json::object();
  for (int offset = 0; offset < 260; offset += 50) {
    Json items = Json::array();
    for (int i = offset; i < std::min(260, offset + 50); ++i) {
      Json p{{"id", "p" + std::to_string(i)}, {"name", "P" + std::to_string(i)}};
      // The first playlist has both totals and "items" wins, giving 12. The second has only
      // "tracks" and gives 7, the third has neither and gives 0.
      if (i == 0) p["items"] = {{"total", 12}}, p["tracks"] = {{"total", 7}};
      if (i == 1) p["tracks"] = {{"total", 7}};
      items.push_back(p);
    }
    // Even the last page claims there is more, so the end of the reading cannot come from the
    // "next" field.
    routes["/v1/me/playlists?limit=50&offset=" + std::to_string(offset)] = reply(Json{{"items", items}, {"next", "more"}});
  }
  server.set_routes(routes);
  settings->set_lang("en");
  auto lists = spotify::load_spotify_lists(app, *spotify, spotify::spotify_settings());
  ASSERT_TRUE(lists.ok()) << lists.error();
  // 200 playlists and the liked songs before them, out of 260 on offer.
  ASSERT_EQ(lists->size(), 201u);
  EXPECT_EQ((*lists)[0], (spotify::List{"liked", "Liked Songs", 0}));
  EXPECT_EQ((*lists)[1].count, 12u);
  EXPECT_EQ((*lists)[2].count, 7u);
  EXPECT_EQ((*lists)[3].count, 0u);
  // The liked songs take index 0, so playlist p199 stands at index 200.
  EXPECT_EQ((*lists)[200].id, "p199");
  // Four pages of 50 reach the cap; the pages at 200 and 250 exist but must not be asked for.
  EXPECT_EQ(server.take_requests().size(), 4u);

  // No playlists at all: the liked songs alone.
  server.set_routes(Json{{"/v1/me/playlists", reply(Json{{"items", Json::array()}})}});
  settings->set_lang("pl");
  lists = spotify::load_spotify_lists(app, *spotify, spotify::spotify_settings());
  EXPECT_EQ(*lists, (std::vector<spotify::List>{{"liked", "Polubione utwory", 0}}));
}

TEST_F(SpotifyLists, TwoThousandLikedSongsLoadTheirFirstFiveHundredInOrder) {
  Json routes = Json::object();
  liked_pages(2000, routes);
  server.set_routes(routes);
  // An old entry that is also the current one, so the checks below can tell a replacement from an
  // append and see the current mark go.
  playlist->replace({Entry{"/old.flac", "old", 1, EntrySource::Local}}, 0);
  spotify->loaded = std::nullopt;
  Json started = call("spotify_load", {{"list", "liked"}, {"append", false}}).value;
  EXPECT_EQ(started["loading"], true);
  wait_job();
  const auto snap = playlist->snapshot();
  ASSERT_EQ(snap.entries.size(), 500u);
  for (std::size_t i = 0; i < 500; ++i) {
    EXPECT_EQ(snap.entries[i].path, "spotify:track:t" + std::to_string(i));
    // Stops at the first wrong path, or one shifted entry would report hundreds of failures.
    if (snap.entries[i].path != "spotify:track:t" + std::to_string(i)) break;
  }
  EXPECT_EQ(snap.entries[0].title, "A — Song 0");
  EXPECT_EQ(snap.entries[0].duration, 215.0);
  EXPECT_EQ(snap.entries[0].source, EntrySource::Spotify);
  EXPECT_FALSE(snap.current.has_value());
  EXPECT_FALSE(snap.name.has_value());
  // 500 tracks at 50 a page are 10 requests; the 30 pages after them are not read.
  EXPECT_EQ(server.take_requests().size(), 10u);
  EXPECT_EQ(last("spotify:changed")["loaded"], "liked");
  // The events in their order: the status, the queue, the library, the save, the status.
  auto t = timeline();
  // The closing status comes after the queue change and the save, so whoever hears of the loaded
  // list finds the queue already in place.
  const std::vector<std::string> expected = {"spotify:changed", "youtube_clear_loaded", "playlist:changed",
                                             "library:changed", "save", "spotify:changed"};
  EXPECT_EQ(t, expected);
}

TEST_F(SpotifyLists, AppendingKeepsTheQueueItsCurrentEntryAndTheLoadedMark) {
  Json routes = Json::object();
  liked_pages(3, routes, "/v1/playlists/pl1/items");
  server.set_routes(routes);
  playlist->replace({Entry{"/a.flac", "a", 1, EntrySource::Local}, Entry{"/b.flac", "b", 1, EntrySource::Local}}, 1);
  spotify->loaded = "liked";
  call("spotify_load", {{"list", "pl1"}, {"append", true}});
  wait_job();
  const auto snap = playlist->snapshot();
  ASSERT_EQ(snap.entries.size(), 5u);
  EXPECT_EQ(snap.entries[2].path, "spotify:track:t0");
  // The new tracks go in behind the two old entries, so index 1 still points at "/b.flac".
  EXPECT_EQ(snap.current, 1u);
  // The mark stays with "liked": adding the tracks of pl1 does not make it the loaded list.
  EXPECT_EQ(*spotify->loaded, "liked");
}

TEST_F(SpotifyLists, FailedReadsChangeNothingAndSayWhy) {
  struct Case {
    const char* lang;
    const char* list;
    Json routes;
    const char* error;
  };
  Json pages = Json::object();
  liked_pages(120, pages, "/v1/playlists/pl2/items");
  // Replaces the third of the pages just made. The first two deliver 100 tracks before this one
  // fails, and none of them may reach the queue.
  pages["/v1/playlists/pl2/items?limit=50&offset=100&additional_types=track"] = reply(Json{{"error", {{"message", "boom"}}}}, 500);
  // A 403 gets its own sentence only for a playlist. For the liked songs the same status shows the
  // service's message with the code, as the 500 does.
  const Case cases[] = {
      {"pl", "other1", Json{{"/v1/playlists/other1/items", reply(Json{{"error", {{"message", "Forbidden"}}}}, 403)}},
       "Spotify udostępnia zawartość tylko własnych i współdzielonych playlist"},
      {"en", "other1", Json{{"/v1/playlists/other1/items", reply(Json{{"error", {{"message", "Forbidden"}}}}, 403)}},
       "Spotify only exposes the contents of your own and collaborative playlists"},
      {"en", "liked", Json{{"/v1/me/tracks", reply(Json{{"error", {{"message", "Forbidden"}}}}, 403)}},
       "Spotify odmówił (403): Forbidden"},
      {"pl", "bad-id", Json::object(), "nieprawidłowy identyfikator playlisty"},
      {"pl", "pl2", pages, "Spotify odmówił (500): boom"},
  };
  for (const Case& c : cases) {
    settings->set_lang(c.lang);
    server.set_routes(c.routes);
    (void)server.take_requests();
    const std::vector<Entry> before{Entry{"/a.flac", "a", 1, EntrySource::Local}};
    playlist->replace(before, 0);
    call("spotify_load", {{"list", c.list}, {"append", false}});
    wait_job();
    EXPECT_EQ(last("spotify:changed")["error"], c.error) << c.list;
    EXPECT_EQ(playlist->snapshot().entries, before) << c.list;
    // The hyphen is found before anything is sent, so this case fails without a request.
    if (std::string(c.list) == "bad-id") EXPECT_TRUE(server.take_requests().empty());
  }
}

TEST_F(SpotifyLists, AddingSearchResultsAppendsKnownTracksOnly) {
  // Fills the cache directly, since adding takes its tracks from there and not from the server.
  spotify::remember_spotify_tracks(*spotify, {{"x1", "One", "", "", 10}, {"x2", "Two", "A, B", "", 20}});
  playlist->replace({Entry{"/a.flac", "a", 1, EntrySource::Local}}, std::nullopt);
  Answer a = call("spotify_add", {{"ids", {"x1", "x2", "x2", "unknown", "x-1"}}});
  ASSERT_TRUE(a.ok) << a.error;
  // The answer is 1 though three entries were added: it matches the index of the first new one,
  // not their number.
  EXPECT_EQ(a.value, 1);
  const auto snap = playlist->snapshot();
  // One old entry and three new ones: the repeated "x2" is added twice, "unknown" and "x-1" are
  // left out without an error.
  ASSERT_EQ(snap.entries.size(), 4u);
  // With no artist the title stands alone, without the dash that joins "A, B" and "Two".
  EXPECT_EQ(snap.entries[1].title, "One");
  EXPECT_EQ(snap.entries[2].title, "A, B — Two");
  EXPECT_EQ(snap.entries[3].path, "spotify:track:x2");
  // An empty list and a list of only unknown ids fail alike. Here the call itself fails, while the
  // list jobs report through the error in the status.
  for (const Json& ids : {Json::array(), Json::array({"x-1", "never"})}) {
    Answer none = call("spotify_add", {{"ids", ids}});
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.error, "nie znam tych utworów");
  }
}

TEST_F(SpotifyLists, IdsReachAnAddressOnlyAsLettersAndDigitsAndQueriesAreEncoded) {
  // Ids from links, the page or an answer: none of these may shape a request.
  for (const char* id : {"abc/../../me", "abc?market=x", "abc#x", "abc%2F", "zażółć", "a b", ""}) {
    EXPECT_EQ(spotify::fetch_spotify_track(*spotify, id, spotify::spotify_settings()).error(),
              "Spotify nie podał danych utworu") << id;
    EXPECT_EQ(spotify::load_spotify_items(*spotify, id, spotify::spotify_settings()).error(),
              "nieprawidłowy identyfikator playlisty") << id;
  }
  EXPECT_TRUE(server.take_requests().empty());
  // A track id in an answer that is not one never becomes a queue entry.
  server.set_routes(Json{{"/v1/me/tracks", reply(Json{{"items", Json::array({Json{{"track", api_track("x/../y", "Bad")}},
                                                                           Json{{"track", api_track("good1", "Good")}}})}})}});
  auto tracks = spotify::load_spotify_items(*spotify, "liked", spotify::spotify_settings());
  ASSERT_TRUE(tracks.ok()) << tracks.error();
  // The bad id costs only its own track; the page is still read and "good1" is kept.
  ASSERT_EQ(tracks->size(), 1u);
  EXPECT_EQ((*tracks)[0].id, "good1");
  // What the user types goes into the query encoded, whatever it holds.
  server.set_routes(Json{{"/v1/search", reply(Json{{"tracks", {{"items", Json::array()}}}})}});
  (void)server.take_requests();
  ASSERT_TRUE(spotify::search_spotify_tracks(*spotify, "AC/DC & Queen #1=ż+", 0, spotify::spotify_settings()).ok());
  // A space becomes a plus, so a typed plus must be sent as %2B to stay apart from it. The letter
  // ż is two bytes in UTF-8 and gives %C5%BC.
  EXPECT_EQ(server.take_requests(),
            std::vector<std::string>{"/v1/search?q=AC%2FDC+%26+Queen+%231%3D%C5%BC%2B&type=track&limit=10&offset=0"});
}

TEST_F(SpotifyLists, ASignOutWhileAListIsReadLeavesNothingBehind) {
  Json routes = Json::object();
  liked_pages(100, routes);
  // The second page comes slowly, so the sign-out lands while the job reads.
  const std::string second = "/v1/me/tracks?limit=50&offset=50&additional_types=track";
  routes[second]["trickle"] = 0.004;
  server.set_routes(routes);
  const std::vector<Entry> before{Entry{"/a.flac", "a", 1, EntrySource::Local}};
  playlist->replace(before, 0);
  EXPECT_EQ(call("spotify_load", {{"list", "liked"}, {"append", false}}).value["loading"], true);
  // Waits until the server has seen the request for the second page, since a sign-out before that
  // could fall outside the reading. Each poll empties the list, so every batch is searched on its
  // own.
  ASSERT_TRUE(wait_until([&] {
    auto r = server.take_requests();
    return std::find(r.begin(), r.end(), second) != r.end();
  }));
  Json out = call("spotify_disconnect").value;
  EXPECT_EQ(out["connected"], false);
  wait_job();
  Json status = last("spotify:changed");
  EXPECT_EQ(status["connected"], false);
  EXPECT_EQ(status["loaded"], nullptr);
  // A job cut short by a sign-out is not a failed one, so no error is told.
  EXPECT_EQ(status["error"], nullptr);
  EXPECT_EQ(playlist->snapshot().entries, before);
  // The first page had already been delivered; its tracks must not stay in the cache either.
  EXPECT_TRUE(spotify->tracks.empty());
  EXPECT_FALSE(spotify->token.has_value());
  EXPECT_EQ(file_text(account_file()).find("Song"), std::string::npos);
}

TEST_F(SpotifyLists, PagesThatAlwaysOfferMoreButAddNothingEndTheJob) {
  // Every page offers a next one and holds only what cannot be played (or listed).
  Json local_files = reply(Json{{"items", Json::array({Json{{"track", {{"is_local", true}, {"id", "l1"}, {"name", "Local"}}}}})},
                                {"next", "more"}});
  Json nameless = reply(Json{{"items", Json::array({Json{{"id", nullptr}}})}, {"next", "more"}});
  struct Case {
    const char* what;
    const char* command;
    Json args;
    std::string path;
    Json page;
  } cases[] = {
      {"the liked songs", "spotify_load", Json{{"list", "liked"}, {"append", false}}, "/v1/me/tracks", local_files},
      {"a playlist", "spotify_load", Json{{"list", "abc123"}, {"append", true}}, "/v1/playlists/abc123/items", local_files},
      {"the lists", "spotify_reload", Json::object(), "/v1/me/playlists", nameless},
  };
  for (const Case& c : cases) {
    server.set_routes(Json{{c.path, c.page}});
    (void)server.take_requests();
    call(c.command, c.args);
    wait_job();
    // One request and no more: a page that adds nothing ends the job even though it offers a next
    // one.
    EXPECT_EQ(server.take_requests().size(), 1u) << c.what;
    EXPECT_EQ(last("spotify:changed")["connected"], true) << c.what;
  }

  // A sign-out ends a job whose pages keep coming, slowly, each with a new track.
  Json slow = Json::array();
  // 300 pages with one new track each stay below the cap of 500, and no page is without gain.
  // Within these pages neither of those two limits can end the job before the sign-out does.
  for (int i = 0; i < 300; ++i) {
    Json page = reply(Json{{"items", Json::array({Json{{"track", api_track("s" + std::to_string(i), "S")}}})}, {"next", "more"}});
    page["delay"] = 0.2;
    slow.push_back(page);
  }
  server.set_routes(Json{{"/v1/me/tracks", slow}});
  (void)server.take_requests();
  call("spotify_load", {{"list", "liked"}, {"append", false}});
  std::size_t pages = 0;
  // The count has to be summed up over the polls, as each call hands over only what is new.
  ASSERT_TRUE(wait_until([&] { return (pages += server.take_requests().size()) >= 2; }));
  call("spotify_disconnect");
  // Picks up what was sent between the last poll and the end of the sign-out, so the limit below
  // counts only later requests.
  pages += server.take_requests().size();
  const std::size_t at_sign_out = pages;
  wait_job();
  pages += server.take_requests().size();
  // One more is allowed, since the job may have been just about to send its next request when the
  // sign-out came.
  EXPECT_LE(pages, at_sign_out + 1);
  EXPECT_EQ(last("spotify:changed")["connected"], false);
}

TEST_F(SpotifyLists, AJobThatEndsAfterASignOutLeavesNothingBehind) {
  Json routes = Json::object();
  liked_pages(3, routes);
  server.set_routes(routes);
  const std::vector<Entry> before{Entry{"/a.flac", "a", 1, EntrySource::Local}};
  playlist->replace(before, 0);
  // The job started under one sign-in; the user signed out (and in again) while it read.
  const std::uint64_t generation = spotify->generation.load();
  // Comes after the generation was read, so the number in hand is now out of date.
  call("spotify_disconnect");
  // The account is connected again, so asking whether someone is signed in would not stop the old
  // job; only the generation tells the two sign-ins apart.
  connect("refresh-new");
  spotify->token = CachedToken{"acc2", std::chrono::steady_clock::now() + std::chrono::hours(1)};
  // The job function is called directly here and not through the command, so the flag of a running
  // job is raised by hand.
  spotify->loading = true;
  forget_history();
  spotify::run_spotify_load(app, "liked", false, generation);
  EXPECT_TRUE(server.take_requests().empty());  // a job no longer wanted reads nothing more
  EXPECT_EQ(playlist->snapshot().entries, before);
  EXPECT_FALSE(spotify->loaded.has_value());
  EXPECT_TRUE(spotify->tracks.empty());
  // Even an unwanted job has to lower the flag, or later loads and reloads would be turned away as
  // in the test of a running job.
  EXPECT_FALSE(spotify->loading.load());
  // Exactly one event, and none for the queue or the library.
  EXPECT_EQ(event_names(), std::vector<std::string>{"spotify:changed"});

  // The same for a reload that succeeds and a list job that fails: no lists, no error.
  server.set_routes(Json{{"/v1/me/playlists", reply(Json{{"items", Json::array({Json{{"id", "p"}, {"name", "P"}}})}})}});
  spotify->loading = true;
  spotify::run_spotify_reload(app, generation);
  // The route would have delivered playlist "p", so the empty lists are due to the old generation
  // and not to the answer.
  EXPECT_TRUE(spotify::account_copy(*spotify).lists.empty());
  spotify->loading = true;
  spotify::run_spotify_load(app, "bad-id", false, generation);
  // The same id gives an error in the test of failed reads; from a job of the old sign-in it must
  // not show up in the new one.
  EXPECT_EQ(spotify::spotify_status(*spotify).error, std::nullopt);
}

}  // namespace
}  // namespace nuvra::testing
