// Links and bare ids read as playlists or videos, pinning by every link form with the oEmbed
// title (or the fallback without the site), unpinning, and adopting a list read by the player.
#include <gtest/gtest.h>

#include "youtube/links.h"
#include "youtube/oauth/percent.h"
#include "youtube_fixture.h"

namespace nuvra::testing {
namespace {

using youtube::YoutubeLink;
// Short names for the two kinds, so that each row of the table below fits on one line.
constexpr auto kList = YoutubeLink::Kind::Playlist;
constexpr auto kVideo = YoutubeLink::Kind::Video;

TEST(YoutubeLinkParsing, EveryLinkFormAndBareId) {
  struct Case {
    const char* text;
    std::optional<YoutubeLink> expected;
  };
  // A list in the address wins over the video beside it, except one whose id starts with "RD":
  // "v=dQw4w9WgXcQ&list=PLmix12345" reads as the list, "list=RDdQw4w9WgXcQ" as the video. A bare
  // id goes by its prefix first: "PLabcdefghi" has the 11 characters of a video id and still reads
  // as a list. Ten characters, or an eleventh outside the id alphabet such as "!", give nothing.
  const Case cases[] = {
      {"https://www.youtube.com/playlist?list=PLabc123_-", YoutubeLink{kList, "PLabc123_-"}},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=PLmix12345", YoutubeLink{kList, "PLmix12345"}},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=RDdQw4w9WgXcQ", YoutubeLink{kVideo, "dQw4w9WgXcQ"}},
      {"  https://www.youtube.com/watch?v=dQw4w9WgXcQ \n", YoutubeLink{kVideo, "dQw4w9WgXcQ"}},
      {"https://youtu.be/dQw4w9WgXcQ?t=42", YoutubeLink{kVideo, "dQw4w9WgXcQ"}},
      {"https://www.youtube.com/shorts/abcDEF12345", YoutubeLink{kVideo, "abcDEF12345"}},
      {"https://www.youtube.com/embed/abcDEF12345?autoplay=1", YoutubeLink{kVideo, "abcDEF12345"}},
      {"https://music.youtube.com/watch?v=abcDEF12345", YoutubeLink{kVideo, "abcDEF12345"}},
      // The first "v=" ends the key "dev=" and is too short; the real one after it is not tried.
      {"https://example.com/x?dev=ab&v=dQw4w9WgXcQ", std::nullopt},
      {"dQw4w9WgXcQ", YoutubeLink{kVideo, "dQw4w9WgXcQ"}},
      {"PLabcdefghi", YoutubeLink{kList, "PLabcdefghi"}},
      {"UUabcdefghi", YoutubeLink{kList, "UUabcdefghi"}},
      {"LLabcdefghi", YoutubeLink{kList, "LLabcdefghi"}},
      {"RDabcdefghi", YoutubeLink{kVideo, "RDabcdefghi"}},
      {"dQw4w9WgXc", std::nullopt},
      {"dQw4w9WgXc!", std::nullopt},
      {"https://example.com/watch", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(youtube::parse_youtube_link(c.text, "https://youtu.be"), c.expected) << c.text;
  EXPECT_EQ(youtube::youtube_video_id("https://www.youtube.com/watch?v=dQw4w9WgXcQ"), "dQw4w9WgXcQ");
  // Asking for a video id never falls back to the list id: an address with only a list has none.
  EXPECT_EQ(youtube::youtube_video_id("https://www.youtube.com/playlist?list=PLabc123_-"), std::nullopt);
}

class YoutubePins : public YoutubeHarness {
 protected:
  // The route under which the fake site answers for `page`. The address is itself a query value,
  // so its own "?", "=" and "&" must be encoded or they would split the outer query and the route
  // would not match.
  static std::string oembed(const std::string& page) {
    return "/oembed?format=json&url=" + oauth::percent_encode(page);
  }
  // For links that are accepted only: the reply must already show a running job with 0 of 1 titles
  // read. The title arrives later, so the wait comes before any look at the pins or the queue.
  void pin(const std::string& url) {
    Json started = call("youtube_pin", {{"url", url}}).value;
    EXPECT_EQ(started["progress"], Json::parse(R"({"active":true,"stage":"titles","done":0,"total":1})")) << url;
    wait_job();
  }
};

TEST_F(YoutubePins, PlaylistsArePinnedOnceWithTheirTitleAndVideosJoinTheQueue) {
  const std::string long_title(100, 'x');
  // Only the plain playlist and watch addresses have routes. The other forms pinned below get
  // these titles only if they are first turned into the plain address.
  server.set_routes(Json{
      {oembed("https://www.youtube.com/playlist?list=PLabc123_-"), reply(Json{{"title", "Składanka"}})},
      {oembed("https://www.youtube.com/playlist?list=PLmix12345"), reply(Json{{"title", long_title}})},
      {oembed("https://www.youtube.com/watch?v=dQw4w9WgXcQ"), reply(Json{{"title", "Piosenka"}})}});
  pin("https://www.youtube.com/playlist?list=PLabc123_-");
  pin("https://www.youtube.com/embed/videoseries?list=PLabc123_-");  // the same list again: one pin
  // The address names a video too, but the list is what gets pinned and the queue stays as it is.
  pin("https://www.youtube.com/watch?v=abcDEF12345&list=PLmix12345");
  // Pins keep the order in which they were added, and the title of 100 characters is cut to 80.
  EXPECT_EQ(last("youtube:changed")["pinned"],
            Json::parse(R"([{"id":"PLabc123_-","title":"Składanka","count":0},{"id":"PLmix12345","title":")" +
                        std::string(80, 'x') + R"(","count":0}])"));
  EXPECT_EQ(Json::parse(file_text(account_file()))["pinned"], last("youtube:changed")["pinned"]);

  // A video joins the end of the queue; what plays goes on playing.
  playlist->replace({Entry{"/a.mp3", "a", 1, EntrySource::Local}, Entry{"/b.mp3", "b", 1, EntrySource::Local}}, 1);
  // Unlike pins, videos are not held once: the four forms name one video and add four entries, 2 +
  // 4 = 6.
  for (const char* form : {"https://youtu.be/dQw4w9WgXcQ", "https://www.youtube.com/shorts/dQw4w9WgXcQ",
                           "https://www.youtube.com/embed/dQw4w9WgXcQ", "dQw4w9WgXcQ"})
    pin(form);
  auto q = playlist->snapshot();
  ASSERT_EQ(q.entries.size(), 6u);
  EXPECT_EQ(q.current, 1u);
  // The entry holds the watch address whatever form was given, and its length is 0, as the answer
  // carries a title alone.
  EXPECT_EQ(q.entries[5], (Entry{"https://www.youtube.com/watch?v=dQw4w9WgXcQ", "Piosenka", 0, EntrySource::Youtube}));
  // A lower bound, one save for each queued video at least.
  EXPECT_GE(marks_of("save"), 4);

  // Unpinning takes the list away and keeps the others.
  Json out = call("youtube_unpin", {{"id", "PLabc123_-"}}).value;
  EXPECT_EQ(out["pinned"].size(), 1u);
  // An id that is not pinned is no error and removes nothing.
  EXPECT_EQ(call("youtube_unpin", {{"id", "PLnot"}}).value["pinned"].size(), 1u);
}

TEST_F(YoutubePins, WithoutTheSiteTheFallbackTitlesAndAnUnknownLinkIsTheError) {
  server.set_routes(Json::object());  // every oEmbed request is refused
  pin("https://www.youtube.com/playlist?list=PLabcdefghijklmnop");
  pin("https://youtu.be/dQw4w9WgXcQ");
  // The fallback for a list shows the first 12 characters of its id; the one for a video shows all
  // 11.
  EXPECT_EQ(last("youtube:changed")["pinned"][0]["title"], "Playlista PLabcdefghij");
  EXPECT_EQ(playlist->snapshot().entries.back().title, "Film dQw4w9WgXcQ");
  // Called directly, since `pin` expects a started job and a refused link starts none: the error
  // is already in the reply.
  Json refused = call("youtube_pin", {{"url", "https://example.com/nothing"}}).value;
  EXPECT_EQ(refused["error"], "to nie wygląda na adres playlisty ani filmu z YouTube");
  EXPECT_EQ(refused["progress"]["active"], false);
  // The next accepted link clears the error left by the refused one.
  pin("dQw4w9WgXcQ");
  EXPECT_EQ(last("youtube:changed")["error"], nullptr);
}

TEST_F(YoutubePins, AnAdoptedListReplacesTheQueueAndAnEmptyOneChangesNothing) {
  playlist->replace({Entry{"/a.mp3", "a", 1, EntrySource::Local}}, 0);
  // A running progress is set first, so that the empty list can be seen to end it while the queue
  // keeps its entry.
  call("youtube_progress", {{"active", true}, {"stage", "titles"}, {"done", 6}, {"total", 12}});
  EXPECT_TRUE(call("youtube_adopt", {{"list", "PLread"}, {"tracks", Json::array()}}).ok);
  EXPECT_EQ(playlist->snapshot().entries.size(), 1u);
  EXPECT_EQ(last("youtube:changed")["progress"]["active"], false);

  // A track without the `id` field fails the whole call, whereas one with a malformed id is merely
  // skipped, as below.
  Answer bad = call("youtube_adopt", {{"list", "PLread"}, {"tracks", Json::array({Json{{"title", "no id"}}})}});
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(playlist->snapshot().entries.size(), 1u);
  EXPECT_NE(bad.error.find("missing field `id`"), std::string::npos) << bad.error;

  // Tracks come as objects or as arrays in the order id, title, duration. Unknown fields are
  // ignored, a missing or empty title becomes the fallback, and a missing duration is 0. The id
  // that could break out of the address is dropped, so four tracks give three entries.
  Json tracks = Json::array({Json{{"id", "abcDEF12345"}, {"title", "Pierwszy"}, {"duration", 61}, {"extra", 1}},
                             Json::array({"secondVid02"}), Json{{"id", "x\"><script>"}, {"title", "evil"}},
                             Json::array({"thirdVid003", "", 2.5})});
  Answer ok = call("youtube_adopt", {{"list", "PLread"}, {"tracks", tracks}});
  ASSERT_TRUE(ok.ok) << ok.error;
  EXPECT_EQ(ok.value, nullptr);
  auto q = playlist->snapshot();
  // Only for the failure message: the queue in readable form.
  Json got = Json::array();
  for (const Entry& e : q.entries) got.push_back(to_json(e));
  EXPECT_EQ(q.entries, (std::vector<Entry>{
                           {"https://www.youtube.com/watch?v=abcDEF12345", "Pierwszy", 61, EntrySource::Youtube},
                           {"https://www.youtube.com/watch?v=secondVid02", "Film secondVid02", 0, EntrySource::Youtube},
                           {"https://www.youtube.com/watch?v=thirdVid003", "Film thirdVid003", 2.5, EntrySource::Youtube}}))
      << got.dump();
  // The old index does not carry over to the new queue; nothing in it is current yet.
  EXPECT_EQ(q.current, std::nullopt);
  EXPECT_EQ(last("youtube:changed")["loaded"], "PLread");
  // One mark for three calls: neither the empty list nor the refused one made it.
  EXPECT_EQ(marks_of("spotify_clear_loaded"), 1) << ::testing::PrintToString(timeline());
}

}  // namespace
}  // namespace nuvra::testing
