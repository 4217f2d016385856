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

// Title and address both come from i, so episode(2) is "Ep 2" at 2.mp3. The extra text lands after
// the enclosure but still inside the item.
std::string episode(int i, const std::string& extra = "") {
  return "<item><title>Ep " + std::to_string(i) + "</title><enclosure url=\"https://f/" + std::to_string(i) +
         ".mp3\" type=\"audio/mpeg\"/>" + extra + "</item>";
}

// The default head gives the channel the title "Show", which the tests expect as the subtitle of
// the episodes. The XML declaration in front is exactly 21 characters long, and a later case cuts
// it off by that count, so the two must change together.
std::string feed(const std::string& items, const std::string& head = "<title>Show</title>") {
  return "<?xml version=\"1.0\"?><rss xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\"><channel>" + head +
         items + "</channel></rss>";
}

// Six items go in and four come out: the one without an enclosure and the one with an ftp address
// are dropped.
TEST(PodcastFeed, EpisodesWithTheirFields) {
  // The three readable lengths are the same time in different forms: 1:02:03 is 3600 + 120 + 3,
  // 62:03 is 62 * 60 + 3, and both equal the plain 3723. The item with two enclosures ends up with
  // the last one, and the title inside the image element must not replace the channel's own.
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
  // The address doubles as the id, and as the title when the item has none. Plain title text is
  // trimmed while CDATA keeps its outer spaces, and the length that reads nan is written as 0.0.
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
  // The 16 characters cut off are the closing tags of channel and rss, so the third item begins
  // inside the open channel and the text ends within its title.
  ASSERT_TRUE(items) << items.error();
  EXPECT_EQ(items->size(), 2u);

  struct Bad {
    const char* text;
  };
  // None of these texts completes an episode before its tags fail to match, so there is nothing to
  // keep and the whole parse fails.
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
  // A declaration may stand only at the very start, so substr(21) removes the one feed() wrote
  // before another goes in front. Byte B3 is ł in ISO-8859-2, so obeying the declared encoding
  // would give "Zły" instead of a replacement character.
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

// Every item as "title <url>", in order.
std::vector<std::string> listed(const Items& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.title + " <" + item.url + ">");
  return out;
}

// Spells out what listed() should give for episodes(n), so it must follow any change to the title
// or address in episode().
std::vector<std::string> first_episodes(int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back("Ep " + std::to_string(i) + " <https://f/" + std::to_string(i) + ".mp3>");
  return out;
}

std::string episodes(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += episode(i);
  return out;
}

// A flaw keeps what was read before it: a fault of structure ends the feed after every episode
// completed before it, and a reference the parser does not know (or a repeated attribute) spoils
// only the text or the attribute that holds it.
TEST(PodcastFeed, AFlawKeepsEverythingReadBeforeIt) {
  const std::string mismatch = "<item><title>Broken</wrong></item>";
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> items;  // empty: the feed fails
  };
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // What a spoilt part costs depends on where it is. A spoilt title falls back to the address,
  // while a spoilt address leaves no enclosure, so the "Query" item disappears. Within one title
  // each run of text stands alone: "Kept " and "too" are trimmed and joined to "Kepttoo", and only
  // the run holding the unknown reference is lost. A url repeated in one enclosure keeps its first
  // value, unlike two enclosures, where the last wins.
  const Case cases[] = {
      {"fault in the first item", feed(mismatch + episodes(3)), {}},
      {"fault after 1", feed(episodes(1) + mismatch + episode(9)), first_episodes(1)},
      {"fault after 3", feed(episodes(3) + mismatch + episode(9)), first_episodes(3)},
      {"fault after 59", feed(episodes(59) + mismatch + episode(99)), first_episodes(59)},
      {"fault in the 201st", feed(episodes(200) + mismatch), first_episodes(200)},
      {"&nbsp; in a title",
       feed(episode(1) + "<item><title>Wide&nbsp;space</title><enclosure url=\"https://f/w.mp3\"/></item>" + episode(3) +
            "<item><title>Rock &amp; roll &lt;3</title><enclosure url=\"https://f/r.mp3?a=1&amp;b=2\"/></item>"),
       with(first_episodes(1), {"https://f/w.mp3 <https://f/w.mp3>", "Ep 3 <https://f/3.mp3>",
                                "Rock & roll <3 <https://f/r.mp3?a=1&b=2>"})},
      {"&mdash; in a description",
       feed(episode(1, "<description>A &mdash; B &nbsp;</description>") + episode(2)), first_episodes(2)},
      {"a bare & in a title and in the address",
       feed("<item><title>AT&T news</title><enclosure url=\"https://f/att.mp3\"/></item>"
            "<item><title>Query</title><enclosure url=\"https://f/q.mp3?a=1&b=2\"/></item>" + episode(3)),
       {"https://f/att.mp3 <https://f/att.mp3>", "Ep 3 <https://f/3.mp3>"}},
      {"a text spoilt beside a tag and a comment",
       feed("<item><title>Kept <b x=\"&bad;\">too<!-- c -->, lost &x;</b></title><enclosure url=\"https://f/k.mp3\"/></item>"),
       {"Kepttoo <https://f/k.mp3>"}},
      {"a bad character reference", feed("<item><title>a&#0;b</title><enclosure url=\"https://f/z.mp3\"/></item>" + episode(2)),
       {"https://f/z.mp3 <https://f/z.mp3>", "Ep 2 <https://f/2.mp3>"}},
      {"a repeated url",
       feed(episode(1) + "<item><title>Twice</title><enclosure url=\"https://f/first.mp3\" url=\"https://f/second.mp3\"/></item>" +
            episode(3)),
       with(first_episodes(1), {"Twice <https://f/first.mp3>", "Ep 3 <https://f/3.mp3>"})},
      {"an entity of the document type in a title",
       "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY xxe \"boom\">]><rss><channel><title>Show</title>"
       "<item><title>Sekret: &xxe;</title><enclosure url=\"https://f/s.mp3\"/></item>" + episode(2) + "</channel></rss>",
       {"https://f/s.mp3 <https://f/s.mp3>", "Ep 2 <https://f/2.mp3>"}},
      {"an undeclared entity beside an external document type",
       "<!DOCTYPE rss SYSTEM \"http://127.0.0.1:1/rss.dtd\"><rss><channel><title>Show</title>"
       "<item><title>T &ext;</title><enclosure url=\"https://f/e.mp3?a=&amp;&#x17C;\"/></item></channel></rss>",
       {"https://f/e.mp3?a=&\u017C <https://f/e.mp3?a=&\u017C>"}},
  };
  for (const Case& c : cases) {
    auto items = parse_podcast_feed(c.text);
    if (c.items.empty()) {
      ASSERT_FALSE(items) << c.what;
      // Pins the cause, not just the prefix, so a parse that fails for another reason does not
      // pass.
      EXPECT_TRUE(items.error().starts_with("nieczytelny kanał: Opening and ending tag mismatch")) << items.error();
      continue;
    }
    ASSERT_TRUE(items) << c.what << ": " << items.error();
    EXPECT_EQ(listed(*items), c.items) << c.what;
    for (const auto& item : *items) EXPECT_EQ(item.subtitle, "Show") << c.what;
  }
}

TEST(PodcastFeed, EntitiesAreNeverExpandedFromADocumentType) {
  // The process id keeps test processes running at the same time from sharing, or removing, each
  // other's file.
  const auto secret = std::filesystem::temp_directory_path() / ("nuvra-feed-secret-" + std::to_string(::getpid()));
  // The temporary stream closes at the end of this statement, so the content is written out before
  // the parser could open the file.
  std::ofstream(secret) << "TOP-SECRET-CONTENT";
  const std::string external = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY leak SYSTEM \"file://" + secret.string() +
                               "\">]><rss><channel><title>Show</title><item><title>T &leak; end</title>"
                               "<enclosure url=\"https://f/1\"/></item></channel></rss>";
  // Entity a holds 10 characters and each later letter refers ten times to the one before, so b
  // stands for 100 and k, the eleventh, for 10^11. Full expansion would exhaust memory long before
  // the checks below.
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
      // Expanding even one level of the bomb, b with its 100 characters, would break this bound,
      // while a title that falls back to the short address stays well within it.
      EXPECT_LT(item.title.size(), 100u);
    }
  }
  // The checks above are all EXPECT, which do not leave the test, so a failed one still reaches
  // this removal.
  std::filesystem::remove(secret);
}

}  // namespace
}  // namespace nuvra::sources
