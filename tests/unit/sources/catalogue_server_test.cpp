// The catalogue client and every search and load against a fake HTTPS catalogue on 127.0.0.1:
// request targets byte for byte, the host loop, redirects, bodies that are too long or too slow.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "common/json_writer.h"
#include "fake_catalogue.h"
#include "lone_surrogates.h"
#include "sources/catalogue_client.h"
#include "sources/load.h"
#include "sources/podcast_feed.h"
#include "sources/reply_fields.h"
#include "sources/search.h"

namespace nuvra::sources {
namespace {

using nuvra::testing::FakeCatalogue;
using Clock = std::chrono::steady_clock;

// The suite shares one server, because each start runs openssl and a Python process. The tests
// therefore share its routes and its request log, and SetUp has to clear both.
class CatalogueServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new FakeCatalogue(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    server->set_routes(Json::object());
    // Discards the targets an earlier test left in the log, so that a test which expects no
    // request, or exactly one, counts only its own.
    server->take_requests();
  }
  static FakeCatalogue* server;
};
FakeCatalogue* CatalogueServer::server = nullptr;

// Checks how each service turns a query into a URL, with the expected target written out in full
// so that a change in parameter order or escaping shows as well.
TEST_F(CatalogueServer, EverySearchSendsItsExactTarget) {
  const CatalogueSettings s = server->settings();
  struct Case {
    const char* source;
    const char* query;
    const char* key;
    const char* target;
  };
  // Queries and keys are trimmed: "  tag: jazz " becomes tag=jazz and " k1 " becomes client_id=k1.
  // A blank query selects a default listing instead: is_https=true for radio, trending for audius,
  // popularity_week for jamendo. For archive, a plain word is put in brackets and limited to
  // audio, while a query that names a field, such as collection:78rpm, is sent as it stands.
  const Case cases[] = {
      {"radio", "  tag: jazz ", "", "/json/stations/search?limit=60&hidebroken=true&order=clickcount&reverse=true&tag=jazz"},
      {"radio", "cc:PL", "", "/json/stations/search?limit=60&hidebroken=true&order=clickcount&reverse=true&countrycode=PL"},
      {"radio", "", "", "/json/stations/search?limit=60&hidebroken=true&order=clickcount&reverse=true&is_https=true"},
      {"radio", "Radio Zet", "", "/json/stations/search?limit=60&hidebroken=true&order=clickcount&reverse=true&name=Radio+Zet"},
      {"audius", "hip hop", "", "/v1/playlists/search?query=hip+hop&app_name=nuvra&limit=30"},
      {"audius", " ", "", "/v1/playlists/trending?app_name=nuvra&limit=30"},
      {"jamendo", "rock", " k1 ", "/v3.0/albums/?client_id=k1&format=json&limit=30&namesearch=rock"},
      {"jamendo", "", "k1", "/v3.0/albums/?client_id=k1&format=json&limit=30&order=popularity_week"},
      {"archive", "jazz", "",
       "/advancedsearch.php?q=%28jazz%29+AND+%28mediatype%3Aaudio+OR+mediatype%3Aetree%29&fl%5B%5D=identifier"
       "&fl%5B%5D=title&fl%5B%5D=creator&sort%5B%5D=downloads+desc&rows=30&output=json"},
      {"archive", "collection:78rpm", "",
       "/advancedsearch.php?q=collection%3A78rpm&fl%5B%5D=identifier&fl%5B%5D=title&fl%5B%5D=creator"
       "&sort%5B%5D=downloads+desc&rows=30&output=json"},
      {"podcasts", "nauka", "", "/search?media=podcast&entity=podcast&term=nauka&limit=30"},
  };
  // Each path answers an empty array. That gives an empty list and no error for every service, so
  // the loop below can check the targets without a reply made for each one.
  Json routes = Json::object();
  for (const char* path : {"/json/stations/search", "/v1/playlists/search", "/v1/playlists/trending", "/v3.0/albums/",
                           "/advancedsearch.php", "/search"})
    routes[path] = {{"body", "[]"}};
  server->set_routes(routes);
  for (const Case& c : cases) {
    auto items = source_search(c.source, c.query, c.key, s);
    ASSERT_TRUE(items) << c.source << " " << c.query << ": " << items.error();
    EXPECT_TRUE(items->empty());
    // Comparing with a vector of one target also proves that a single request was made. Taking the
    // requests empties the list for the next case.
    EXPECT_EQ(server->take_requests(), std::vector<std::string>{c.target}) << c.source << " " << c.query;
  }
  // Nothing is sent for these.
  for (const Case& c : {Case{"podcasts", "  ", "", ""}, Case{"jamendo", "x", "  ", ""}, Case{"Radio", "x", "", ""}}) {
    // A blank podcast query succeeds with an empty list, a blank jamendo key is refused even
    // though the query is good, and a source name must match in case: "Radio" is unknown.
    auto items = source_search(c.source, c.query, c.key, s);
    if (std::string(c.source) == "podcasts") EXPECT_TRUE(items && items->empty());
    else if (std::string(c.source) == "jamendo") EXPECT_EQ(items.error(), "no-key");
    else EXPECT_EQ(items.error(), "nieznany serwis: Radio");
    EXPECT_TRUE(server->take_requests().empty()) << c.source;
  }
}

// Checks for each service both the request made for an id and the URL of the first track built
// from the reply, then the ids that are refused before any request.
TEST_F(CatalogueServer, EveryLoadSendsItsExactTarget) {
  const CatalogueSettings s = server->settings();
  // The archive item is registered under its plain and its escaped path, so the reply does not
  // depend on which of the two the server looks up. The client must still send the escaped one, as
  // the target below shows.
  server->set_routes({{"/v1/playlists/AbC9/tracks", {{"body", R"({"data":[{"id":"t1","title":"T"}]})"}}},
                      {"/v3.0/tracks/", {{"body", R"({"results":[{"id":"5","name":"N","audio":"https://j/5"}]})"}}},
                      {"/metadata/my item", {{"body", R"({"files":[{"name":"a b.mp3","format":"VBR MP3"}]})"}}},
                      {"/metadata/my%20item", {{"body", R"({"files":[{"name":"a b.mp3","format":"VBR MP3"}]})"}}},
                      {"/feed.xml", {{"type", "application/rss+xml"},
                                     {"body", "<rss><channel><title>S</title><item><enclosure url=\"https://f/1\"/></item></channel></rss>"}}}});
  struct Case {
    const char* source;
    const char* id;
    const char* key;
    const char* target;
    const char* first_url;
  };
  const std::string origin = server->origin();
  // A first_url that begins with a slash is one the client builds on the service's host; the
  // others come from the reply unchanged. The podcast id stays empty here because the feed address
  // needs the port, which is known only at run time.
  const Case cases[] = {
      {"audius", "AbC9", "", "/v1/playlists/AbC9/tracks?app_name=nuvra", "/v1/tracks/t1/stream?app_name=nuvra"},
      {"jamendo", "104", " key ", "/v3.0/tracks/?client_id=key&format=json&limit=200&album_id=104&audioformat=mp32&order=track_position",
       "https://j/5"},
      {"archive", "my item", "", "/metadata/my%20item", "/download/my%20item/a%20b.mp3"},
      {"podcasts", "", "", "/feed.xml", "https://f/1"},
  };
  for (const Case& c : cases) {
    const std::string id = std::string(c.source) == "podcasts" ? origin + "/feed.xml" : c.id;
    auto items = load_source(c.source, id, c.key, s);
    ASSERT_TRUE(items) << c.source << ": " << items.error();
    ASSERT_FALSE(items->empty()) << c.source;
    const std::string expected_url = std::string(c.first_url).starts_with("/") ? origin + c.first_url : c.first_url;
    EXPECT_EQ((*items)[0].url, expected_url) << c.source;
    EXPECT_EQ(server->take_requests(), std::vector<std::string>{c.target}) << c.source;
  }
  struct Refused {
    const char* source;
    const char* id;
    const char* key;
    const char* error;
  };
  const Refused refused[] = {
      {"radio", "x", "", "nieznany serwis: radio"},   {"Audius", "x", "", "nieznany serwis: Audius"},
      {"audius", "ab-12", "", "zły identyfikator"},  {"audius", "", "", "zły identyfikator"},
      {"jamendo", "12a", "  ", "no-key"},            {"jamendo", "12a", "k", "zły identyfikator"},
      {"archive", "a/b", "", "zły identyfikator"},   {"archive", "", "", "zły identyfikator"},
      {"podcasts", "ftp://f/x", "", "zły adres kanału"}, {"podcasts", "HTTPS://f/x", "", "zły adres kanału"},
      {"podcasts", "htt", "", "zły adres kanału"},
  };
  for (const Refused& r : refused) {
    auto items = load_source(r.source, r.id, r.key, s);
    ASSERT_FALSE(items) << r.source << " " << r.id;
    EXPECT_EQ(items.error(), r.error);
  }
  // "httpx" gets past the first check of the address and fails at a later one, which adds its own
  // detail after the colon. Hence the test for a prefix and not for the whole text.
  auto httpx = load_source("podcasts", "httpx", "", s);
  ASSERT_FALSE(httpx);
  EXPECT_TRUE(httpx.error().starts_with("zły adres kanału: ")) << httpx.error();
  EXPECT_TRUE(server->take_requests().empty());
}

TEST_F(CatalogueServer, HostLoopTakesTheFirstAnswerAndReportsTheLastError) {
  CatalogueSettings s = server->settings();
  const std::string origin = server->origin();
  // The first mirror answers 503, the second a station list.
  server->set_routes({{"/m1/json/stations/search", {{"status", 503}, {"body", "busy"}}},
                      {"/m2/json/stations/search",
                       {{"body", R"([{"stationuuid":"u","name":"Two","codec":"MP3","url_resolved":"https://s/2"}])"}}}});
  // Four mirrors are played by one server, told apart by a path prefix. A mirror without a route,
  // such as /m3 here, answers 404 if it is asked.
  s.hosts.radio = {origin + "/m1", origin + "/m2", origin + "/m3", origin + "/m4"};
  auto items = search_radio("", s);
  ASSERT_TRUE(items) << items.error();
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ((*items)[0].title, "Two");
  // Two requests mean that the loop went on after the 503 and stopped at the first good answer,
  // without asking /m3 or /m4.
  EXPECT_EQ(server->take_requests().size(), 2u);

  // All four fail, each differently: the fourth's error is the answer.
  server->set_routes({{"/m1/json/stations/search", {{"status", 503}}},
                      {"/m2/json/stations/search", {{"body", "<html>"}}},
                      {"/m3/json/stations/search", {{"status", 500}}}});
  items = search_radio("", s);
  ASSERT_FALSE(items);
  // /m4 has no route, so the 404 is its own error; the 503, the unreadable page and the 500 before
  // it are not reported.
  EXPECT_EQ(items.error(), "serwer odpowiedział błędem 404");
  // Nothing is expected to listen on port 1, so the last error is now a failed connection and not
  // a status.
  s.hosts.radio.back() = "https://127.0.0.1:1";
  items = search_radio("", s);
  ASSERT_FALSE(items);
  EXPECT_TRUE(items.error().starts_with("brak połączenia z serwerem: ")) << items.error();

  // A base that does not parse ends the loop before any request.
  server->take_requests();
  // The good mirror after the bad base is not tried: an address that cannot be parsed ends the
  // search, unlike a host that fails to answer.
  s.hosts.radio = {"/relative", origin + "/m2"};
  items = search_radio("", s);
  ASSERT_FALSE(items);
  EXPECT_TRUE(items.error().starts_with("zły adres: ")) << items.error();
  EXPECT_TRUE(server->take_requests().empty());

  // Audius: the first host refuses the connection, the second answers; the tracks stream from it.
  server->set_routes({{"/dp1/v1/playlists/P1/tracks", {{"body", R"({"data":[{"id":"t9","title":"Nine"}]})"}}}});
  s.hosts.audius = {"https://127.0.0.1:1", origin + "/dp1", origin + "/dp2"};
  auto tracks = load_audius("P1", s);
  ASSERT_TRUE(tracks) << tracks.error();
  // The stream address keeps the whole base that answered, with its /dp1 prefix, so playback goes
  // to the host that knew the playlist.
  EXPECT_EQ((*tracks)[0].url, origin + "/dp1/v1/tracks/t9/stream?app_name=nuvra");
  s.hosts.audius = {origin + "/dp1", origin + "/dp2", origin + "/dp3"};
  server->set_routes({{"/dp1/v1/playlists/P1/tracks", {{"status", 500}}}, {"/dp2/v1/playlists/P1/tracks", {{"status", 502}}}});
  tracks = load_audius("P1", s);
  // The same rule as for radio: /dp3 has no route, and its 404 is reported rather than the 500 or
  // the 502.
  EXPECT_EQ(tracks.error(), "serwer odpowiedział błędem 404");
}

TEST_F(CatalogueServer, RepliesThatAreNotJsonOrTooLongFail) {
  const CatalogueSettings s = server->settings();
  const std::string base = server->origin();
  // /huge is 20 MiB of repeated "[1,", which is 4 MiB over the limit for a JSON reply. The limit
  // must be what ends it, since the text alone would only show an error at its end.
  server->set_routes({{"/html", {{"type", "text/html"}, {"body", "<!doctype html><html></html>"}}},
                      {"/empty-array", {{"body", "[]"}}},
                      {"/empty-object", {{"body", "{}"}}},
                      {"/huge", {{"fill", "[1,"}, {"size", 20 << 20}}},
                      {"/gone", {{"status", 404}, {"body", "no"}}},
                      {"/jamendo-failed/v3.0/albums/", {{"body", R"({"headers":{"status":"failed","error_message":" bad key "}})"}}}});
  auto html = fetch_json(base + "/html", s.agent);
  ASSERT_FALSE(html);
  EXPECT_TRUE(html.error().starts_with("nieczytelna odpowiedź serwera: ")) << html.error();
  // Empty containers are valid replies; it is for the caller to find that they hold nothing.
  EXPECT_TRUE(fetch_json(base + "/empty-array", s.agent));
  EXPECT_TRUE(fetch_json(base + "/empty-object", s.agent));
  EXPECT_EQ(fetch_json(base + "/gone", s.agent).error(), "serwer odpowiedział błędem 404");
  const auto start = Clock::now();
  auto huge = fetch_json(base + "/huge", s.agent);
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error(), "nieczytelna odpowiedź serwera: odpowiedź jest dłuższa niż 16 MiB");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));
  CatalogueSettings j = s;
  // Jamendo can report a failure inside a reply with status 200. The search must look at the
  // headers object and return its message, trimmed from " bad key " to "bad key". The load asks
  // another path, which has no route, and so gets the 404.
  j.hosts.jamendo = base + "/jamendo-failed";
  EXPECT_EQ(search_jamendo("", "k", j).error(), "bad key");
  EXPECT_EQ(load_jamendo("1", "k", j).error(), "serwer odpowiedział błędem 404");
}

// Numbers beyond the double range are valid JSON: the reply is read, each such number as an
// infinity of its sign, and a field holding one is simply not a text.
TEST_F(CatalogueServer, NumbersBeyondTheDoubleRangeAreAReply) {
  const CatalogueSettings s = server->settings();
  const std::string base = server->origin();
  const double inf = std::numeric_limits<double>::infinity();
  // A 1 and 400 zeros is 10 to the 400th written without an exponent, so a reader that looks only
  // for large exponents would miss it. The largest double is about 1.8e308.
  const std::string digits400 = "1" + std::string(400, '0');
  server->set_routes({{"/title", {{"body", R"({"title":1e400,"artist":"A"})"}}},
                      {"/mixed", {{"body", "[-1e400, 1e-400, " + digits400 + ", 0.5e309, 2.5, 7, -3, \"1e400 \\\" 9e999\"]"}}},
                      {"/broken", {{"body", "[1e400,"}}},
                      {"/search", {{"body", R"({"results":[{"collectionName":1e400,"artistName":"Host","feedUrl":"https://f/x.xml"}]})"}}}});
  auto title = fetch_json(base + "/title", s.agent);
  ASSERT_TRUE(title) << title.error();
  EXPECT_EQ(text_field(*title, "title"), "");
  EXPECT_EQ(text_field(*title, "artist"), "A");
  auto mixed = fetch_json(base + "/mixed", s.agent);
  ASSERT_TRUE(mixed) << mixed.error();
  ASSERT_EQ(mixed->size(), 8u);
  EXPECT_EQ((*mixed)[0].get<double>(), -inf);
  // Too small is not too large: 1e-400 rounds to zero and must not become an infinity.
  EXPECT_EQ((*mixed)[1].get<double>(), 0.0);
  EXPECT_EQ((*mixed)[2].get<double>(), inf);
  // 0.5e309 equals 5e308, which is beyond the range although its leading digit is zero.
  EXPECT_EQ((*mixed)[3].get<double>(), inf);
  EXPECT_EQ((*mixed)[4].get<double>(), 2.5);
  EXPECT_EQ((*mixed)[5], 7);
  EXPECT_EQ((*mixed)[6], -3);
  // Text that looks like a number stays as it is inside a string. The escaped quote checks that
  // the string is not taken to end there, which would expose 9e999 as a number.
  EXPECT_EQ((*mixed)[7], "1e400 \" 9e999");
  // Accepting huge numbers must not make the reader lenient about the rest: an array that is not
  // closed still fails.
  auto broken = fetch_json(base + "/broken", s.agent);
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("nieczytelna odpowiedź serwera: ")) << broken.error();
  auto found = source_search("podcasts", "x", "", s);
  ASSERT_TRUE(found) << found.error();
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0].id, "https://f/x.xml");
  // The unusable name costs only the title; the podcast is still listed, with its feed address and
  // its host.
  EXPECT_EQ((*found)[0].title, "");
  EXPECT_EQ((*found)[0].subtitle, "Host");
}

// A request has no time limit of its own: a feed that keeps coming, however slowly, is read to
// its end, while a server that drips a byte now and then is cut once the grace time has passed.
TEST_F(CatalogueServer, SteadySlowDownloadsAreNotCut) {
  CatalogueSettings s = server->settings();
  // The settings of the fake catalogue carry a deadline of 60 s, which would hide what is tested
  // here, so the default is put back.
  s.agent.deadline = default_catalogue_settings().agent.deadline;  // what the commands send with
  s.agent.headway_grace = std::chrono::milliseconds(1000);
  // With a grace of one second and 2048 bytes a second, /steady is well above the rate at about 80
  // KB a second. /drip, with no chunk size and a pause of 0.1 s, stays far below it.
  s.agent.headway_rate = 2048;
  const std::string base = server->origin();
  std::string items;
  for (int i = 1; i <= 20; ++i)
    items += "<item><title>E" + std::to_string(i) + "</title><description>" + std::string(12000, 'd') +
             "</description><enclosure url=\"https://f/" + std::to_string(i) + "\"/></item>";
  const std::string body = "<rss><channel><title>Slow</title>" + items + "</channel></rss>";
  // About 240 KB, 4 KiB each 50 ms: some three seconds, three times the grace.
  server->set_routes({{"/steady", {{"body", body}, {"trickle", 0.05}, {"chunk", 4096}, {"type", "application/rss+xml"}}},
                      {"/drip", {{"body", body}, {"trickle", 0.1}, {"type", "application/rss+xml"}}}});
  const auto start = Clock::now();
  auto steady = load_podcast_feed(base + "/steady", s);
  ASSERT_TRUE(steady) << steady.error();
  EXPECT_EQ(steady->size(), 20u);
  EXPECT_GT(Clock::now() - start, s.agent.headway_grace) << "the download outlasted the grace";
  auto drip = load_podcast_feed(base + "/drip", s);
  ASSERT_FALSE(drip);
  EXPECT_TRUE(drip.error().starts_with("kanał nie został pobrany: Operation too slow")) << drip.error();
  // The clock was started before the steady download, so the bound covers both feeds.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(25)) << "far below the time the server would drip for";
}

// An escape of a lone surrogate half is valid JSON: the reply is read, the half as U+FFFD, and
// every other station of it is still listed.
TEST_F(CatalogueServer, ALoneSurrogateEscapeCostsNoStation) {
  const CatalogueSettings s = server->settings();
  for (const auto& c : testing::lone_surrogates()) {
    // Only the first station carries the escape. The second shows that the rest of the reply is
    // still read in full.
    server->set_routes({{"/json/stations/search",
                         {{"body", R"([{"stationuuid":"u1","name":")" + c.escaped +
                                       R"(","codec":"MP3","url_resolved":"https://s/1"},)"
                                       R"({"stationuuid":"u2","name":"Dobra","codec":"MP3","url_resolved":"https://s/2"}])"}}}});
    auto items = source_search("radio", "", "", s);
    ASSERT_TRUE(items) << c.what << ": " << items.error();
    ASSERT_EQ(items->size(), 2u) << c.what;
    EXPECT_EQ((*items)[0].title, c.read) << c.what;
    EXPECT_EQ((*items)[1].id, "u2") << c.what;
    EXPECT_EQ((*items)[1].title, "Dobra") << c.what;
  }
  // The same escape outside a string is no JSON, and a reply cut inside one is unreadable.
  server->set_routes({{"/bare", {{"body", R"([\ud800])"}}}, {"/cut", {{"body", R"(["\ud800)"}}}});
  for (const char* path : {"/bare", "/cut"}) {
    auto reply = fetch_json(server->origin() + path, s.agent);
    ASSERT_FALSE(reply) << path;
    EXPECT_TRUE(reply.error().starts_with("nieczytelna odpowiedź serwera: ")) << reply.error();
  }
}

// A redirect may lead only to a web address, and the limit is checked from both sides: twenty hops
// succeed, the twenty-first fails.
TEST_F(CatalogueServer, RedirectsAreFollowedTwentyTimesAndOnlyToTheWeb) {
  const CatalogueSettings s = server->settings();
  const std::string base = server->origin();
  EXPECT_TRUE(fetch_json(base + "/chain/0/20", s.agent));
  auto too_many = fetch_json(base + "/chain/0/21", s.agent);
  ASSERT_FALSE(too_many);
  EXPECT_TRUE(too_many.error().starts_with("brak połączenia z serwerem: ")) << too_many.error();
  // The three targets use different redirect statuses, so the refusal does not hang on one of
  // them. The file target matters most: following it would let a server have a local file read.
  server->set_routes({{"/to-file", {{"status", 302}, {"location", "file:///etc/passwd"}}},
                      {"/to-ftp", {{"status", 301}, {"location", "ftp://127.0.0.1/x"}}},
                      {"/to-gopher", {{"status", 307}, {"location", "gopher://127.0.0.1/x"}}}});
  for (const char* path : {"/to-file", "/to-ftp", "/to-gopher"}) {
    auto r = fetch_json(base + path, s.agent);
    ASSERT_FALSE(r) << path;
    EXPECT_TRUE(r.error().starts_with("brak połączenia z serwerem: ")) << path << ": " << r.error();
  }
  // The limit on schemes also holds for the first address, not just for one reached by a redirect.
  auto direct = fetch_json("file:///etc/passwd", s.agent);
  ASSERT_FALSE(direct);
  EXPECT_TRUE(direct.error().starts_with("brak połączenia z serwerem: ")) << direct.error();
}

TEST_F(CatalogueServer, SlowServersFailInBoundedTime) {
  CatalogueSettings s = server->settings();
  const std::string base = server->origin();
  // /silent holds back even its headers and /stalled-body stops in the middle of the array.
  // /trickle keeps sending, with a pause of 0.2 s, so the read time-out of 2 s alone would not end
  // it.
  server->set_routes({{"/silent", {{"stall_headers", 25}}},
                      {"/stalled-body", {{"body", "[1,"}, {"stall", 25}}},
                      {"/trickle", {{"body", std::string(200, ' ') + "[]"}, {"trickle", 0.2}}}});
  s.agent.read_timeout = std::chrono::milliseconds(2000);
  s.agent.deadline = std::chrono::milliseconds(6000);
  struct Case {
    const char* path;
    const char* error;
  };
  // The error tells how far the reply came: without headers it is a failed connection, after them
  // an unreadable answer.
  for (const Case& c : {Case{"/silent", "brak połączenia z serwerem: "}, Case{"/stalled-body", "nieczytelna odpowiedź serwera: "},
                        Case{"/trickle", "nieczytelna odpowiedź serwera: "}}) {
    const auto start = Clock::now();
    auto r = fetch_json(base + c.path, s.agent);
    ASSERT_FALSE(r) << c.path;
    EXPECT_TRUE(r.error().starts_with(c.error)) << c.path << ": " << r.error();
    // Far below the time the server would hold the reply.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20)) << c.path;
  }
  // A feed whose body stalls after the headers cannot be read.
  server->set_routes({{"/feed", {{"body", "<rss>"}, {"stall", 25}}}});
  auto feed = load_podcast_feed(base + "/feed", s);
  ASSERT_FALSE(feed);
  EXPECT_TRUE(feed.error().starts_with("kanał nie został pobrany: ")) << feed.error();
}

// A feed over the limit is cut and used, unlike a JSON reply, which fails when it is too long.
TEST_F(CatalogueServer, FeedsAreReadToTwelveMebibytes) {
  const CatalogueSettings s = server->settings();
  const std::string base = server->origin();
  // Two episodes in the first 12 MiB; the third lies in the byte past the limit and beyond.
  std::string head = "<rss><channel><title>Big</title><item><enclosure url=\"https://f/1\"/></item>"
                     "<item><enclosure url=\"https://f/2\"/></item><item><description>";
  const std::string tail = "</description><enclosure url=\"https://f/3\"/></item></channel></rss>";
  // The padding fills the third episode's description up to exactly kFeedBytes, so the closing tag
  // and the enclosure in tail begin at the first byte past the limit.
  std::string body = head + std::string(kFeedBytes - head.size(), 'x');
  body += tail;
  // The large body is served from a file, which keeps it out of the routes file.
  server->set_routes({{"/big", {{"file", server->write_file("big.xml", body)}, {"type", "application/rss+xml"}}}});
  auto cut = catalogue_get(base + "/big", s.agent, kFeedBytes, OverLimit::Cut);
  ASSERT_TRUE(cut) << cut.error();
  EXPECT_TRUE(cut->cut);
  EXPECT_EQ(cut->body.size(), kFeedBytes);
  auto items = load_podcast_feed(base + "/big", s);
  ASSERT_TRUE(items) << items.error();
  // The cut leaves the third item open and without its enclosure; the two complete items are kept
  // and no error is raised.
  ASSERT_EQ(items->size(), 2u);

  std::string many = "<rss><channel><title>Many</title>";
  for (int i = 1; i <= 250; ++i) many += "<item><title>E" + std::to_string(i) + "</title><enclosure url=\"https://f/" + std::to_string(i) + "\"/></item>";
  many += "</channel></rss>";
  server->set_routes({{"/many", {{"body", many}}}, {"/html", {{"body", "<html><p>x</html>"}}}});
  items = load_podcast_feed(base + "/many", s);
  ASSERT_TRUE(items) << items.error();
  // The list stops at 200 episodes, so 50 of the 250 are left out, again without an error.
  EXPECT_EQ(items->size(), 200u);
  auto html = load_podcast_feed(base + "/html", s);
  ASSERT_FALSE(html);
  EXPECT_TRUE(html.error().starts_with("nieczytelny kanał: ")) << html.error();
  // An error status keeps the plain server message, without the prefix that a download broken off
  // gets.
  EXPECT_EQ(load_podcast_feed(base + "/missing", s).error(), "serwer odpowiedział błędem 404");
}

}  // namespace
}  // namespace nuvra::sources
