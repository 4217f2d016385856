// The rules of the YouTube web window that need no window: where its page may go, where the page
// lies over the hole, how the page's title reports read, and the scripts the transport sends.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "youtube_web/navigation.h"
#include "youtube_web/page_commands.h"
#include "youtube_web/page_state.h"
#include "youtube_web/web_window.h"

namespace nuvra::youtube_web {
namespace {

const NavigationRules kRules{{"youtube.com", "accounts.google.com", "gstatic.com", "googlevideo.com", "ytimg.com"},
                             "http://127.0.0.1:8123"};

// The last number in a navigation identifies the press behind it, and last_opened is the press
// that already opened the browser, empty when none has.
struct NavCase {
  const char* name;
  // Rows that give only an address leave the other fields at their defaults, which stands for a
  // navigation by script in the page itself.
  platform::ChildNavigation nav;
  std::optional<std::uint64_t> last_opened;
  Verdict verdict;
};

TEST(YoutubeWebNavigation, TheFilterTable) {
  using platform::ChildNavigation;
  // Leaving for the browser takes https, a user gesture and a press number that is neither 0 nor
  // the one used last: with 4 used, press 4 is refused and press 5 opens. Pop-ups never load in
  // the window, even for the site itself. Domains match by whole labels from the end, so
  // notyoutube.com and youtube.com.evil.example are both foreign.
  const NavCase cases[] = {
      {"a watch page", {"https://www.youtube.com/watch?v=abcdefghijk"}, {}, Verdict::Load},
      {"the bare domain", {"https://youtube.com/"}, {}, Verdict::Load},
      {"a deep subdomain", {"https://r3---sn-x.googlevideo.com/videoplayback"}, {}, Verdict::Load},
      {"the sign-in page", {"https://accounts.google.com/ServiceLogin"}, {}, Verdict::Load},
      {"host case does not matter", {"https://WWW.YouTube.COM/"}, {}, Verdict::Load},
      {"the stand-in site's own pages", {"http://127.0.0.1:8123/watch?v=abcdefghijk"}, {}, Verdict::Load},
      {"a frame's blank document", {"about:blank"}, {}, Verdict::Load},
      {"the same host over http, by script", {"http://www.youtube.com/"}, {}, Verdict::Refuse},
      {"the same host over http, clicked", {"http://www.youtube.com/", false, true, false, 3}, {}, Verdict::Refuse},
      {"a look-alike domain", {"https://notyoutube.com/"}, {}, Verdict::Refuse},
      {"a domain as a prefix", {"https://youtube.com.evil.example/", false, true, false, 1}, {},
       Verdict::OpenInBrowser},
      {"another port of the stand-in's host", {"http://127.0.0.1:9999/"}, {}, Verdict::Refuse},
      {"another site, by script", {"https://example.com/"}, {}, Verdict::Refuse},
      {"another site, clicked", {"https://example.com/", false, true, false, 4}, {}, Verdict::OpenInBrowser},
      {"another site, clicked, the same click opened one already", {"https://example.com/b", false, true, false, 4},
       4, Verdict::Refuse},
      {"another site, the next click", {"https://example.com/c", false, true, false, 5}, 4, Verdict::OpenInBrowser},
      {"a gesture the view saw no press for", {"https://example.com/", false, true, false, 0}, {}, Verdict::Refuse},
      {"another site over http, clicked", {"http://example.com/", false, true, false, 2}, {}, Verdict::Refuse},
      {"a pop-up by script", {"https://example.com/", true, false, false, 2}, {}, Verdict::Refuse},
      {"a pop-up of the site, clicked", {"https://www.youtube.com/watch?v=x", true, true, false, 2}, {},
       Verdict::OpenInBrowser},
      {"a pop-up of the site, by script", {"https://www.youtube.com/", true, false, false, 2}, {}, Verdict::Refuse},
      {"a program scheme", {"nuvra://plugin/install?id=x", false, true, false, 2}, {}, Verdict::Refuse},
      {"a file", {"file:///etc/passwd", false, true, false, 2}, {}, Verdict::Refuse},
      {"not an address", {"::::", false, true, false, 2}, {}, Verdict::Refuse},
  };
  for (const auto& c : cases) EXPECT_EQ(judge_navigation(c.nav, kRules, c.last_opened), c.verdict) << c.name;
}

TEST(YoutubeWebHole, NegativePlacesAndEmptySizesAreClampedAndNonFiniteNumbersRefused) {
  // A negative place moves to 0 and a size below 1 becomes 1, so the page always has an area: -3
  // gives 0 and width 0 gives 1.
  EXPECT_EQ(hole_bounds(-3, 10, 0, 50), (platform::Rect{0, 10, 1, 50}));
  EXPECT_EQ(hole_bounds(9, 31, 342, 244), (platform::Rect{9, 31, 342, 244}));
  // Converting a double beyond the range of int is undefined in C++, so 1e300 has to be clamped
  // before the conversion.
  EXPECT_EQ(hole_bounds(0, 0, 1e300, -7), (platform::Rect{0, 0, std::numeric_limits<int>::max(), 1}));
  // Infinity is refused like NaN rather than clamped, although the huge but finite 1e300 is
  // accepted.
  EXPECT_FALSE(hole_bounds(std::nan(""), 0, 10, 10));
  EXPECT_FALSE(hole_bounds(0, 0, std::numeric_limits<double>::infinity(), 10));
}

// Builds a title as the page script leaves it: the visible part, the marker, then the state. The
// marker begins with a space, which matters when the visible part is empty.
std::string marked(const std::string& visible, const std::string& state) {
  return visible + std::string(kStateMarker) + state;
}

TEST(YoutubeWebTitle, ReportsReadFromTheTitle) {
  const std::string playing = R"({"p":12.5,"d":200,"playing":true,"ended":false,"ad":false})";
  struct Case {
    const char* name;
    std::string title;
    std::string label;
    std::optional<Reported> state;
  };
  // The label and the state are judged apart: a bad state still leaves the site's title usable,
  // and an empty label becomes "YouTube". A state needs all five keys with the right kinds, each
  // given once, and nothing but white space around it; unknown keys do no harm.
  const Case cases[] = {
      {"a state behind the site's title", marked("Song – Artist", playing), "Song – Artist", Reported{12.5, 200, true, false, false}},
      {"only the marker and a state", marked("", playing), "YouTube", Reported{12.5, 200, true, false, false}},
      {"the leading space lost by the document", marked("", playing).substr(1), "YouTube", Reported{12.5, 200, true, false, false}},
      {"white space around the state", marked("T", " \n" + playing + "  "), "T", Reported{12.5, 200, true, false, false}},
      {"an advert", marked("T", R"({"p":3,"d":15,"playing":true,"ended":true,"ad":true})"), "T", Reported{3, 15, true, true, true}},
      {"keys not listed are ignored", marked("T", R"({"p":1,"d":2,"playing":false,"ended":false,"ad":false,"x":[1]})"), "T", Reported{1, 2, false, false, false}},
      {"no video on the page", marked("T", "null"), "T", std::nullopt},
      {"a key missing", marked("T", R"({"p":1,"d":2,"playing":false,"ended":false})"), "T", std::nullopt},
      {"a key of the wrong kind", marked("T", R"({"p":"1","d":2,"playing":false,"ended":false,"ad":false})"), "T", std::nullopt},
      {"text after the state", marked("T", playing + " x"), "T", std::nullopt},
      {"a key given twice", marked("T", R"({"p":1,"p":2,"d":2,"playing":false,"ended":false,"ad":false})"), "T", std::nullopt},
      {"a broken state", marked("T", "{\"p\":"), "T", std::nullopt},
      {"no marker", "Just a title", "Just a title", std::nullopt},
      {"an empty title", "", "YouTube", std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = read_page_title(c.title);
    EXPECT_EQ(r.label, c.label) << c.name;
    // This has to stop the test, because the lines below read through the optional, which is
    // undefined when it is empty.
    ASSERT_EQ(r.state.has_value(), c.state.has_value()) << c.name;
    if (!c.state) continue;
    // Exact comparison of the doubles works because values such as 12.5 and 200 have an exact
    // binary form.
    EXPECT_EQ(r.state->p, c.state->p) << c.name;
    EXPECT_EQ(r.state->d, c.state->d) << c.name;
    EXPECT_EQ(r.state->playing, c.state->playing) << c.name;
    EXPECT_EQ(r.state->ended, c.state->ended) << c.name;
    EXPECT_EQ(r.state->ad, c.state->ad) << c.name;
  }
}

TEST(YoutubeWebTitle, ThePageScriptCarriesItsValuesAsJsonStrings) {
  // The single quotes may stay as they are inside a double-quoted string, while the double quote
  // in the domain must gain a backslash or it would end the string early.
  const std::string s = page_state_script("http://127.0.0.1:1/'+alert(1)+'", "you\"tube.com");
  EXPECT_NE(s.find(R"(const SITE = "http://127.0.0.1:1/'+alert(1)+'";)"), std::string::npos);
  EXPECT_NE(s.find(R"(const DOMAIN = "you\"tube.com";)"), std::string::npos);
  // Neither value contains a percent sign, so one found here would come from the script's own
  // text, such as a placeholder left unfilled.
  EXPECT_EQ(s.find('%'), std::string::npos);
}

TEST(YoutubeWebCommands, TransportScripts) {
  // The site's main player is preferred, and any other video element is the fallback.
  const std::string v = "document.querySelector('video.html5-main-video') || document.querySelector('video')";
  // The element is looked up once and passed in as v, which may be null, so each body tests it
  // before use.
  auto on = [&](const std::string& body) { return "(v => { " + body + " })(" + v + ")"; };
  struct Case {
    Json payload;
    std::optional<std::string> script;
  };
  // Seconds are held at 0 or above and volume between 0 and 1, so -5 gives 0 and 3 gives 1; a
  // missing number counts as 0. 1e21 must be written out in digits, without an exponent. NaN and
  // infinity give no script, and neither does a kind that is unknown here, with letter case
  // counting.
  const Case cases[] = {
      {{{"kind", "play"}}, "(" + v + ")?.play()"},
      {{{"kind", "pause"}}, "(" + v + ")?.pause()"},
      {{{"kind", "stop"}}, on("if (v) { v.pause(); v.currentTime = 0 }")},
      {{{"kind", "seek"}, {"seconds", 12.25}}, on("if (v) v.currentTime = 12.25")},
      {{{"kind", "seek"}, {"seconds", -5}}, on("if (v) v.currentTime = 0")},
      {{{"kind", "seek"}}, on("if (v) v.currentTime = 0")},
      {{{"kind", "seek"}, {"seconds", 1e21}}, on("if (v) v.currentTime = 1000000000000000000000")},
      {{{"kind", "seek"}, {"seconds", std::nan("")}}, std::nullopt},
      {{{"kind", "volume"}, {"value", 0.5}}, on("if (v) v.volume = 0.5")},
      {{{"kind", "volume"}, {"value", 3}}, on("if (v) v.volume = 1")},
      {{{"kind", "volume"}}, on("if (v) v.volume = 0")},
      {{{"kind", "volume"}, {"value", std::numeric_limits<double>::infinity()}}, std::nullopt},
      {{{"kind", "local-end"}}, std::nullopt},
      {{{"kind", "Play"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto command = read_tube_command(c.payload);
    // Rows without a script must still read as commands, which shows that they are turned down in
    // the second step and not in the first.
    ASSERT_TRUE(command) << c.payload.dump();
    EXPECT_EQ(youtube_page_script(*command), c.script) << c.payload.dump();
  }
}

TEST(YoutubeWebCommands, PayloadsThatDoNotReadAreDropped) {
  // A number of the wrong kind drops the whole command, unlike a missing one: seek without seconds
  // goes to 0, but seek with "12" as text is not read at all.
  for (const Json& p : {Json(nullptr), Json("play"), Json{{"seconds", 1}}, Json{{"kind", 3}},
                        Json{{"kind", "seek"}, {"seconds", "12"}}, Json{{"kind", "volume"}, {"value", nullptr}}})
    EXPECT_FALSE(read_tube_command(p)) << p.dump();
  // Reading is not limited to the transport kinds: a load command with its own fields passes and
  // keeps its kind.
  auto c = read_tube_command(Json{{"kind", "load"}, {"video", "abcdefghijk"}, {"title", "T"}});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, "load");
}

}  // namespace
}  // namespace nuvra::youtube_web
