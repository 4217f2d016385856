// The Data API reads and the list jobs against the fake API: paging of the account's lists and of
// a list's videos with their lengths and progress, the liked videos, ids that do not have the
// video form, the queue replacement, a stalled request, a sign-out during a running job, and
// services whose pages lead nowhere new.
#include <gtest/gtest.h>

#include "library/library.h"
#include "youtube/data_api.h"
#include "lone_surrogates.h"
#include "youtube_fixture.h"

namespace nuvra::testing {
namespace {

const std::string kItems = "/youtube/v3/playlistItems?part=snippet,contentDetails&playlistId=";
const std::string kLists = "/youtube/v3/playlists?part=snippet,contentDetails&mine=true&maxResults=50";

TEST(YoutubeDuration, IsoDurationsAsTheServiceWritesThem) {
  const std::pair<const char*, double> cases[] = {
      {"PT4M13S", 253}, {"PT1H", 3600}, {"P1DT2H", 93600}, {"PT15", 0}, {"P1M", 0}, {"PT1.5S", 5},
      {"pt1h", 0},      {"", 0},        {"P", 0},          {"PT", 0},   {"P2D", 172800}, {"PT1H1M1S", 3661}};
  for (const auto& [text, seconds] : cases) EXPECT_EQ(youtube::youtube_duration(text), seconds) << text;
}

class YoutubeLists : public YoutubeHarness {
 protected:
  YoutubeLists() {
    connect();
    cache_token();
  }
  // Five pages of `per` playlist items, then the lengths of every 50.
  Json five_pages(int per) {
    Json routes = Json::object();
    for (int p = 0; p < 5; ++p) {
      std::string target = kItems + "PLfive&maxResults=50" + (p ? "&pageToken=t%2F" + std::to_string(p) : "");
      routes[target] = reply(item_page(p * per, per, p < 4 ? std::optional<std::string>("t/" + std::to_string(p + 1)) : std::nullopt, 5 * per));
    }
    routes["/youtube/v3/videos"] = reply(Json{{"items", Json::array()}});
    return routes;
  }
};

TEST_F(YoutubeLists, AListOfFivePagesBecomesTheQueueWithItsLengths) {
  Json routes = five_pages(20);
  // The first batch of lengths names the first video twice and the second one not at all.
  std::string ids;
  for (int i = 0; i < 50; ++i) ids += std::string(i ? "%2C" : "") + "vid" + std::string(8 - std::to_string(i).size(), '0') + std::to_string(i);
  routes["/youtube/v3/videos?part=contentDetails&id=" + ids] = reply(Json{{"items", {
      {{"id", "vid00000000"}, {"contentDetails", {{"duration", "PT4M13S"}}}},
      {{"id", "vid00000000"}, {"contentDetails", {{"duration", "PT1S"}}}},
      {{"id", "vid00000002"}, {"contentDetails", {{"duration", "PT1H"}}}}}}});
  server.set_routes(routes);
  playlist->replace({Entry{"/a.mp3", "a", 1, EntrySource::Local}}, 0);
  Json started = call("youtube_load", {{"list", "PLfive"}}).value;
  EXPECT_EQ(started["loading"], true);
  EXPECT_EQ(started["progress"], Json::parse(R"({"active":true,"stage":"tracks","done":0,"total":0})"));
  wait_job();

  auto q = playlist->snapshot();
  ASSERT_EQ(q.entries.size(), 100u);
  EXPECT_EQ(q.current, std::nullopt);
  EXPECT_EQ(q.entries[0], (Entry{"https://www.youtube.com/watch?v=vid00000000", "Film 0", 253, EntrySource::Youtube}));
  EXPECT_EQ(q.entries[1].duration, 0);
  EXPECT_EQ(q.entries[2].duration, 3600);
  EXPECT_EQ(q.entries[99].title, "Film 99");
  EXPECT_EQ(last("youtube:changed")["loaded"], "PLfive");
  EXPECT_EQ(marks_of("spotify_clear_loaded"), 1);
  EXPECT_EQ(marks_of("save"), 1);

  // Five pages, each with the next page's token encoded, then two batches of lengths.
  auto log = server.take_log();
  std::vector<std::string> gets;
  for (const auto& l : log) if (l.starts_with("GET ")) gets.push_back(l.substr(4));
  ASSERT_EQ(gets.size(), 7u);
  EXPECT_EQ(gets[1], kItems + "PLfive&maxResults=50&pageToken=t%2F1");
  // The progress went through the pages (a doubled total) and the lengths.
  std::vector<Json> seen;
  for (const auto& e : events_named("youtube:changed")) seen.push_back(Json::parse(e.payload)["progress"]);
  EXPECT_NE(std::find(seen.begin(), seen.end(), Json::parse(R"({"active":true,"stage":"tracks","done":20,"total":200})")), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), Json::parse(R"({"active":true,"stage":"details","done":150,"total":200})")), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), Json::parse(R"({"active":true,"stage":"details","done":200,"total":200})")), seen.end());
}

TEST_F(YoutubeLists, PagingStopsAtItsLimitsAndIdsOfAnotherFormAreLeftOut) {
  // 49 a page: the eleventh page passes 500 and ends the read with 539 videos.
  Json routes = Json::object();
  for (int p = 0; p < 12; ++p)
    routes[kItems + "PLbig&maxResults=50" + (p ? "&pageToken=n" + std::to_string(p) : "")] =
        reply(item_page(p * 49, 49, "n" + std::to_string(p + 1), 10000));
  routes["/youtube/v3/videos"] = reply(Json{{"items", Json::array()}});
  server.set_routes(routes);
  auto videos = youtube::load_youtube_items(app, youtube::account_get(app), "PLbig", youtube::youtube_settings());
  ASSERT_TRUE(videos) << videos.error();
  EXPECT_EQ(videos->size(), 539u);

  // Liked videos: one query with the lengths in it; an element whose id could break out of the
  // watch link is left out.
  server.set_routes(Json{{"/youtube/v3/videos?part=snippet,contentDetails&myRating=like&maxResults=50",
                          reply(Json{{"items", {{{"id", "likedVid001"}, {"snippet", {{"title", nullptr}}}, {"contentDetails", {{"duration", "PT2M"}}}},
                                                {{"id", "bad&v=other"}, {"snippet", {{"title", "x"}}}},
                                                {{"snippet", {{"title", "no id"}}}}}}})}});
  (void)server.take_log();
  auto liked = youtube::load_youtube_items(app, youtube::account_get(app), "LLanything", youtube::youtube_settings());
  ASSERT_TRUE(liked) << liked.error();
  EXPECT_EQ(*liked, (std::vector<youtube::YoutubeVideo>{{"likedVid001", "bez tytułu", 120}}));
  EXPECT_EQ(server.take_log().size(), 2u);  // the page and its authorisation: no length request

  // A list id that could change the query is refused before any request.
  call("youtube_load", {{"list", "PL&mine=true"}});
  wait_job();
  EXPECT_EQ(last("youtube:changed")["error"], "nieprawidłowy identyfikator playlisty");
  EXPECT_TRUE(server.take_log().empty());
}

TEST_F(YoutubeLists, TheAccountsListsOverFivePagesAfterTheRelatedLists) {
  Json routes{{"/youtube/v3/channels?part=contentDetails&mine=true",
               reply(Json{{"items", {{{"contentDetails", {{"relatedPlaylists", {{"likes", "LLme"}, {"uploads", ""}}}}}}}}})}};
  for (int p = 0; p < 5; ++p) {
    Json items = Json::array();
    for (int i = 0; i < 3; ++i)
      items.push_back(Json{{"id", "PL" + std::to_string(p * 3 + i)}, {"snippet", {{"title", p == 0 && i == 0 ? Json(nullptr) : Json("L")}}},
                           {"contentDetails", {{"itemCount", i}}}});
    if (p == 4) items.push_back(Json{{"snippet", {{"title", "no id"}}}});
    Json page{{"items", items}, {"pageInfo", {{"totalResults", 15}}}};
    if (p < 4) page["nextPageToken"] = "p" + std::to_string(p + 1);
    routes[kLists + (p ? "&pageToken=p" + std::to_string(p) : "")] = reply(page);
  }
  server.set_routes(routes);
  call("youtube_reload");
  wait_job();
  Json lists = last("youtube:changed")["lists"];
  ASSERT_EQ(lists.size(), 16u) << lists.dump();
  EXPECT_EQ(lists[0], Json::parse(R"({"id":"LLme","title":"Polubione filmy","count":0})"));
  EXPECT_EQ(lists[1], Json::parse(R"({"id":"PL0","title":"bez nazwy","count":0})"));
  EXPECT_EQ(lists[15]["id"], "PL14");
  EXPECT_EQ(Json::parse(file_text(account_file()))["lists"], lists);
  std::vector<Json> seen;
  for (const auto& e : events_named("youtube:changed")) seen.push_back(Json::parse(e.payload)["progress"]);
  EXPECT_NE(std::find(seen.begin(), seen.end(), Json::parse(R"({"active":true,"stage":"lists","done":4,"total":16})")), seen.end());
}

TEST_F(YoutubeLists, AFailedLoadLeavesTheQueueAndAStalledRequestEndsInBoundedTime) {
  ::setenv("NUVRA_TEST_YOUTUBE_REQUEST_LIMIT_MS", "1500", 1);
  server.set_routes(Json{{kItems + "PLslow&maxResults=50", Json{{"stall_headers", 20}}}});
  playlist->replace({Entry{"/a.mp3", "a", 1, EntrySource::Local}}, 0);
  youtube->loaded = "PLbefore";
  const auto started = std::chrono::steady_clock::now();
  call("youtube_load", {{"list", "PLslow"}});
  wait_job();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
  Json status = last("youtube:changed");
  EXPECT_TRUE(status["error"].get<std::string>().starts_with("brak połączenia: ")) << status.dump();
  EXPECT_EQ(status["connected"], true);
  EXPECT_EQ(status["loaded"], "PLbefore");
  EXPECT_EQ(playlist->snapshot().entries.size(), 1u);
  EXPECT_EQ(playlist->snapshot().current, 0u);

  // An empty list empties the queue and is the loaded one.
  server.set_routes(Json{{kItems + "PLempty&maxResults=50", reply(Json{{"items", Json::array()}})}});
  call("youtube_load", {{"list", "PLempty"}});
  wait_job();
  EXPECT_TRUE(playlist->snapshot().entries.empty());
  EXPECT_EQ(last("youtube:changed")["loaded"], "PLempty");
  EXPECT_EQ(last("youtube:changed")["error"], nullptr);
}

TEST_F(YoutubeLists, ASignOutDuringARunningJobLeavesNothingBehind) {
  Json slow = reply(item_page(0, 3, std::nullopt, 3));
  slow["delay"] = 1.5;
  Json lists = reply(Json{{"items", {{{"id", "PLlate"}, {"snippet", {{"title", "Late"}}}}}}});
  lists["delay"] = 1.5;
  server.set_routes(Json{{kItems + "PLx&maxResults=50", slow}, {kLists, lists},
                         {"/youtube/v3/videos", reply(Json{{"items", Json::array()}})}});
  for (const char* command : {"youtube_reload", "youtube_load"}) {
    connect();
    cache_token();
    playlist->replace({Entry{"/a.mp3", "a", 1, EntrySource::Local}}, 0);
    Json args = std::string(command) == "youtube_load" ? Json{{"list", "PLx"}} : Json::object();
    EXPECT_EQ(call(command, args).value["loading"], true);
    call("youtube_disconnect");
    wait_job();
    Json status = last("youtube:changed");
    EXPECT_EQ(status["connected"], false) << command;
    EXPECT_EQ(status["lists"], Json::array()) << command;
    EXPECT_EQ(status["loaded"], nullptr) << command;
    EXPECT_EQ(status["error"], nullptr) << command;
    EXPECT_EQ(playlist->snapshot().entries.size(), 1u) << command;
    EXPECT_EQ(Json::parse(file_text(account_file()))["lists"], Json::array()) << command;
  }
}

// The GETs of the log whose target starts with `path`.
std::size_t gets_of(const std::vector<std::string>& log, const std::string& path) {
  return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [&](const std::string& l) {
    return l.starts_with("GET " + path);
  }));
}

// `n` replies in turn, reply i made by `page`.
Json replies(int n, const std::function<Json(int)>& page) {
  Json list = Json::array();
  for (int i = 0; i < n; ++i) list.push_back(Json{{"status", 200}, {"body", page(i).dump()}});
  return list;
}

TEST_F(YoutubeLists, PagesThatLeadNowhereNewEndTheJob) {
  const std::string lists = "/youtube/v3/playlists", items = "/youtube/v3/playlistItems", videos = "/youtube/v3/videos";
  const Json no_lengths = reply(Json{{"items", Json::array()}});
  Json same_list_again{{"items", {{{"id", "PLsame"}, {"snippet", {{"title", "Ta sama"}}}}}}, {"nextPageToken", "again"}};
  struct Case {
    const char* what;
    const char* command;
    Json args;
    Json routes;
    std::string pages;  // the path of the paged request
    std::size_t most;   // pages at most
  } cases[] = {
      {"the lists: each page names itself as the next", "youtube_reload", Json::object(),
       Json{{lists, reply(same_list_again)}}, lists, 2},
      {"the lists: fresh tokens, but every page repeats the list", "youtube_reload", Json::object(),
       Json{{lists, replies(300, [&](int i) { return Json{{"items", same_list_again["items"]}, {"nextPageToken", "t" + std::to_string(i)}}; })}},
       lists, 2},
      {"a playlist: the same page and token for ever", "youtube_load", Json{{"list", "PLloop"}},
       Json{{items, reply(item_page(0, 3, "again", 3))}, {videos, no_lengths}}, items, 2},
      {"liked videos: empty pages with fresh tokens", "youtube_load", Json{{"list", "LL"}},
       Json{{videos, replies(300, [](int i) { return Json{{"items", Json::array()}, {"nextPageToken", "t" + std::to_string(i)}}; })}},
       videos, 1},
      {"a playlist: one new video a page, for ever", "youtube_load", Json{{"list", "PLdrip"}},
       Json{{items, replies(600, [](int i) { return item_page(i, 1, "t" + std::to_string(i), 10000); })}, {videos, no_lengths}},
       items, youtube::kMaxVideos},
  };
  for (const Case& c : cases) {
    server.set_routes(c.routes);
    (void)server.take_log();
    call(c.command, c.args);
    wait_job();
    const auto log = server.take_log();
    EXPECT_GE(gets_of(log, c.pages), 1u) << c.what;
    EXPECT_LE(gets_of(log, c.pages), c.most) << c.what;
    EXPECT_EQ(last("youtube:changed")["connected"], true) << c.what;
  }
  // The list given again and again is held once.
  EXPECT_EQ(youtube::youtube_account_copy(*youtube).lists, (std::vector<youtube::List>{{"PLsame", "Ta sama", 0}}));

  // A sign-in whose lists lead nowhere ends too, and the account is signed in.
  call("youtube_disconnect");
  server.set_routes(Json{{"/o/oauth2/v2/auth", {{"consent", {{"code", "c"}}}}},
                         {"POST /token", reply(Json{{"access_token", "a"}, {"refresh_token", "r"}, {"expires_in", 3600}})},
                         {"/youtube/v3/channels", reply(Json{{"items", Json::array()}})},
                         {lists, reply(same_list_again)}});
  (void)server.take_log();
  call("youtube_connect");
  wait_job();
  EXPECT_LE(gets_of(server.take_log(), lists), 2u);
  EXPECT_EQ(last("youtube:changed")["connected"], true);
  EXPECT_EQ(last("youtube:changed")["busy"], false);
}

// A service that gives one list a page is read on until the account's list limit is held: the
// pages are bounded by that limit, not by a count of their own.
TEST_F(YoutubeLists, OneListAPageIsReadUpToTheListLimit) {
  const std::string lists = "/youtube/v3/playlists";
  server.set_routes(Json{
      {"/youtube/v3/channels",
       reply(Json{{"items", {{{"contentDetails", {{"relatedPlaylists", {{"likes", "LLme"}, {"uploads", "UUme"}}}}}}}}})},
      {lists, replies(300, [](int i) {
         return Json{{"items", {{{"id", "PL" + std::to_string(i)}, {"snippet", {{"title", "L"}}}}}},
                     {"nextPageToken", "t" + std::to_string(i)}};
       })}});
  (void)server.take_log();
  call("youtube_reload");
  wait_job();
  const auto held = youtube::youtube_account_copy(*youtube).lists;
  ASSERT_EQ(held.size(), youtube::kMaxLists);
  EXPECT_EQ(held[1].id, "UUme");
  EXPECT_EQ(held[2].id, "PL0");
  EXPECT_EQ(held.back().id, "PL197");
  EXPECT_EQ(gets_of(server.take_log(), lists), youtube::kMaxLists - 2);
  EXPECT_EQ(last("youtube:changed")["connected"], true);
}

// An escape of a lone surrogate half is valid JSON: the page is read, the half as U+FFFD, and
// every other list of it is still held.
TEST_F(YoutubeLists, ALoneSurrogateEscapeCostsNoList) {
  const std::string page =
      Json{{"items", {{{"id", "PL1"}, {"snippet", {{"title", "@lone@"}}}}, {{"id", "PL2"}, {"snippet", {{"title", "Dobra"}}}}}}}
          .dump();
  for (const auto& c : lone_surrogates()) {
    server.set_routes(Json{{"/youtube/v3/playlists", {{"status", 200}, {"body", with_escape(page, c.escaped)}}}});
    call("youtube_reload");
    wait_job();
    EXPECT_EQ(last("youtube:changed")["error"], nullptr) << c.what;
    EXPECT_EQ(youtube::youtube_account_copy(*youtube).lists,
              (std::vector<youtube::List>{{"PL1", c.read, 0}, {"PL2", "Dobra", 0}}))
        << c.what;
  }
}

TEST_F(YoutubeLists, ASignOutEndsAJobThatIsStillPaging) {
  // Each page brings a new video and a fresh token, slowly: only the sign-out can end it early.
  Json slow = replies(300, [](int i) { return item_page(i, 1, "t" + std::to_string(i), 10000); });
  for (Json& r : slow) r["delay"] = 0.2;
  server.set_routes(Json{{"/youtube/v3/playlistItems", slow}});
  call("youtube_load", {{"list", "PLendless"}});
  std::size_t pages = 0;
  ASSERT_TRUE(wait_until([&] { return (pages += gets_of(server.take_log(), "/youtube/v3/playlistItems")) >= 2; }));
  call("youtube_disconnect");
  pages += gets_of(server.take_log(), "/youtube/v3/playlistItems");
  const std::size_t at_sign_out = pages;
  wait_job();
  pages += gets_of(server.take_log(), "/youtube/v3/playlistItems");
  // The request under way when the account went may still be answered; no further one is made.
  EXPECT_LE(pages, at_sign_out + 1);
  EXPECT_EQ(last("youtube:changed")["connected"], false);
  EXPECT_EQ(last("youtube:changed")["error"], nullptr);
}

}  // namespace
}  // namespace nuvra::testing
