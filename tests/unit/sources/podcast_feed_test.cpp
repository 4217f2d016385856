// Podcast feeds: episodes in feed order, the channel's title, durations, the limits, and a parser
// that expands no entity it was not given and reads no file or address it was pointed at.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/json_writer.h"
#include "sources/podcast_feed.h"

namespace nuvra::sources {
namespace {

std::string items_json(const Items& items) { return *write_json(to_json(items), JsonStyle::Compact); }

std::string episode(int i, const std::string& extra = "") {
  return "<item><title>Ep " + std::to_string(i) + "</title><enclosure url=\"https://f/" + std::to_string(i) +
         ".mp3\" type=\"audio/mpeg\"/>" + extra + "</item>";
}

std::string feed(const std::string& items, const std::string& head = "<title>Show</title>") {
  return "<?xml version=\"1.0\"?><rss xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\"><channel>" + head +
         items + "</channel></rss>";
}

TEST(PodcastFeed, EpisodesWithTheirFields) {
  const std::string text = feed(
      "<item><title> A &amp; B </title><itunes:duration>1:02:03</itunes:duration>"
      "<enclosure url=\"https://f/a.mp3?x=1&amp;y=2\"/></item>"
      "<item><enclosure url=\"https://f/notitle.mp3\"></enclosure><itunes:duration>62:03</itunes:duration></item>"
      "<item><title>No enclosure</title></item>"
      "<item><title>Ftp</title><enclosure url=\"ftp://f/x.mp3\"/></item>"
      "<item><title><![CDATA[ Raw <b>cdata</b> ]]></title><enclosure url=\"https://f/1.mp3\"/>"
      "<enclosure url=\"https://f/2.mp3\"/><itunes:duration>3723</itunes:duration></item>"
      "<item><title>Bad length</title><itunes:duration>nan</itunes:duration><enclosure url=\"http://f/n.mp3\"/></item>",
      "<title>Show &#x141;ódź</title><image><title>Logo title</title></image>");
  auto items = parse_podcast_feed(text);
  ASSERT_TRUE(items) << items.error();
  EXPECT_EQ(items_json(*items),
            R"([{"id":"https://f/a.mp3?x=1&y=2","title":"A & B","subtitle":"Show Łódź","url":"https://f/a.mp3?x=1&y=2","duration":3723.0,"container":false},)"
            R"({"id":"https://f/notitle.mp3","title":"https://f/notitle.mp3","subtitle":"Show Łódź","url":"https://f/notitle.mp3","duration":3723.0,"container":false},)"
            R"({"id":"https://f/2.mp3","title":" Raw <b>cdata</b> ","subtitle":"Show Łódź","url":"https://f/2.mp3","duration":3723.0,"container":false},)"
            R"({"id":"http://f/n.mp3","title":"Bad length","subtitle":"Show Łódź","url":"http://f/n.mp3","duration":0.0,"container":false}])");
}

TEST(PodcastFeed, LimitsAndBrokenFeeds) {
  std::string many;
  for (int i = 1; i <= 250; ++i) many += episode(i);
  auto items = parse_podcast_feed(feed(many));
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 200u);
  EXPECT_EQ(items->back().title, "Ep 200");

  // Parsing stops at the 200th episode: a broken 201st item (behind a long description) is never read.
  std::string broken;
  for (int i = 1; i <= 200; ++i) broken += episode(i);
  broken += "<item><description>" + std::string(4096, 'd') + "</description><title>x</wrong></item>";
  items = parse_podcast_feed(feed(broken));
  ASSERT_TRUE(items) << items.error();
  EXPECT_EQ(items->size(), 200u);

  // A feed that breaks off inside its third item keeps the first two.
  items = parse_podcast_feed(feed(episode(1) + episode(2)).substr(0, feed(episode(1) + episode(2)).size() - 16) +
                             "<item><title>cut");
  ASSERT_TRUE(items) << items.error();
  EXPECT_EQ(items->size(), 2u);

  struct Bad {
    const char* text;
  };
  for (const char* html : {"<html><body><p>Hello</body></html>", "<rss><channel></rss>", "</rss>"}) {
    auto r = parse_podcast_feed(html);
    ASSERT_FALSE(r) << html;
    EXPECT_TRUE(r.error().starts_with("nieczytelny kanał: ")) << r.error();
  }
  auto plain = parse_podcast_feed("just some words");
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->empty());
  // Invalid UTF-8 is read with replacement characters, whatever the feed declares.
  items = parse_podcast_feed("<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>" +
                             feed("<item><title>Z\xB3y \xC5</title><enclosure url=\"https://f/z\"/></item>").substr(21));
  ASSERT_TRUE(items) << items.error();
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ((*items)[0].title, "Z\uFFFDy \uFFFD");
  // An invalid byte after some episodes: every episode is read, the byte replaced.
  items = parse_podcast_feed(feed(episode(1) + "<item><title>Bad \xFF\xFE byte</title><enclosure url=\"https://f/b\"/></item>" +
                                  episode(3)));
  ASSERT_TRUE(items) << items.error();
  ASSERT_EQ(items->size(), 3u);
  EXPECT_EQ((*items)[1].title, "Bad \uFFFD\uFFFD byte");
}

TEST(PodcastFeed, EntitiesAreNeverExpandedFromADocumentType) {
  const auto secret = std::filesystem::temp_directory_path() / ("nuvra-feed-secret-" + std::to_string(::getpid()));
  std::ofstream(secret) << "TOP-SECRET-CONTENT";
  const std::string external = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY leak SYSTEM \"file://" + secret.string() +
                               "\">]><rss><channel><title>Show</title><item><title>T &leak; end</title>"
                               "<enclosure url=\"https://f/1\"/></item></channel></rss>";
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaa\">";
  for (char c = 'b'; c <= 'k'; ++c) {
    std::string prev(1, static_cast<char>(c - 1));
    bomb += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) bomb += "&" + prev + ";";
    bomb += "\">";
  }
  bomb += "]><rss><channel><title>Show</title><item><title>Boom &k;</title><enclosure url=\"https://f/1\"/></item></channel></rss>";
  for (const std::string& text : {external, bomb}) {
    auto items = parse_podcast_feed(text);
    // Refused, or read without the entity: never its content.
    if (!items) {
      EXPECT_TRUE(items.error().starts_with("nieczytelny kanał: ")) << items.error();
      continue;
    }
    for (const auto& item : *items) {
      EXPECT_EQ(item.title.find("TOP-SECRET"), std::string::npos);
      EXPECT_LT(item.title.size(), 100u);
    }
  }
  std::filesystem::remove(secret);
}

}  // namespace
}  // namespace nuvra::sources
