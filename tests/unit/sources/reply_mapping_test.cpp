// Golden tables: a hand-made reply of each service in, the exact items out.
#include <gtest/gtest.h>

#include "common/json_writer.h"
#include "sources/archive_item.h"
#include "sources/load.h"
#include "sources/search.h"

namespace nuvra::sources {
namespace {

std::string items_json(const Items& items) { return *write_json(to_json(items), JsonStyle::Compact); }

TEST(RadioSearch, QueryPairsFollowThePrefixOfTheText) {
  struct Case {
    const char* text;
    const char* key;
    const char* value;
  };
  // The lower-case prefixes tag: and cc: pick the field, and the rest is trimmed but keeps its
  // case. Other text is a search by name with the text whole, so "Tag:jazz" is looked up as it
  // stands.
  const Case cases[] = {{"tag:jazz", "tag", "jazz"},       {"tag: jazz ", "tag", "jazz"}, {"tag:", "tag", ""},
                        {"cc:", "countrycode", ""},        {"cc:pl", "countrycode", "pl"},
                        {"cc: PL", "countrycode", "PL"},   {"Tag:jazz", "name", "Tag:jazz"},
                        {"trójka", "name", "trójka"},      {"", "is_https", "true"}};
  for (const Case& c : cases) {
    const QueryPairs q = radio_query(c.text);
    ASSERT_EQ(q.size(), 5u);
    // Sixty are asked for and radio_items keeps at most thirty, so half may be filtered out before
    // the list gets shorter.
    EXPECT_EQ(q[0], (std::pair<std::string, std::string>{"limit", "60"}));
    EXPECT_EQ(q[3], (std::pair<std::string, std::string>{"reverse", "true"}));
    EXPECT_EQ(q[4], (std::pair<std::string, std::string>{c.key, c.value})) << c.text;
  }
}

TEST(RadioSearch, StationsAreFilteredAndDescribed) {
  // A station needs an accepted codec, a lower-case http or https address and no HLS flag; the
  // rows that break one of these, and the plain string, are dropped. hls and bitrate count only as
  // integers: the text "1" and 0.5 do not set the flag, so h and i stay, and their bitrates "900"
  // and 96.5 are left out of the description.
  const Json reply = Json::parse(R"([
    {"stationuuid":"a","name":" Jazz FM ","country":"","codec":"aac+","bitrate":64,"hls":0,"url_resolved":" https://s/a "},
    {"stationuuid":"b","name":"Hls","codec":"MP3","hls":1,"url_resolved":"https://s/b"},
    {"stationuuid":"c","name":"No codec","codec":"","url_resolved":"https://s/c"},
    {"stationuuid":"d","name":"Capitals","codec":"MP3","url_resolved":"HTTP://s/d"},
    {"stationuuid":"e","name":"Trójka","country":"Poland","codec":"MP3","bitrate":0,"url_resolved":"http://s/e"},
    {"stationuuid":"f","name":"Odd codec","codec":"wma","url_resolved":"https://s/f"},
    {"stationuuid":"g","name":"Short","codec":"OGG","url_resolved":"htt"},
    {"stationuuid":"h","name":"Flac","country":"Czechia","codec":"FLAC","bitrate":"900","hls":"1","url_resolved":"https://s/h"},
    "not a station",
    {"stationuuid":"i","name":"Fraction","codec":"opus","bitrate":96.5,"hls":0.5,"url_resolved":"https://s/i"}
  ])");
  // The subtitle joins only the parts that exist, so a shows no country and e, with bitrate 0, no
  // speed. The kept addresses gain #live.
  EXPECT_EQ(items_json(radio_items(reply)),
            R"([{"id":"a","title":"Jazz FM","subtitle":"aac+ 64 kb/s","url":"https://s/a#live","duration":0.0,"container":false},)"
            R"({"id":"e","title":"Trójka","subtitle":"Poland · MP3","url":"http://s/e#live","duration":0.0,"container":false},)"
            R"({"id":"h","title":"Flac","subtitle":"Czechia · FLAC","url":"https://s/h#live","duration":0.0,"container":false},)"
            R"({"id":"i","title":"Fraction","subtitle":"opus","url":"https://s/i#live","duration":0.0,"container":false}])");
  EXPECT_TRUE(radio_items(Json::parse(R"({"stations":[]})")).empty());
}

TEST(RadioSearch, AtMostThirtyStations) {
  Json many = Json::array();
  for (int i = 0; i < 60; ++i)
    many.push_back({{"stationuuid", std::to_string(i)}, {"name", "S"}, {"codec", "MP3"}, {"url_resolved", "https://s"}});
  const Items items = radio_items(many);
  // The filter passes all sixty, so the cap alone decides, and id 29 at the end shows that the
  // first thirty are kept in reply order.
  ASSERT_EQ(items.size(), 30u);
  EXPECT_EQ(items.back().id, "29");
  many.erase(many.begin() + 10, many.end());
  EXPECT_EQ(radio_items(many).size(), 10u);
}

TEST(AudiusSearch, PlaylistsAreContainers) {
  // A count of 0 or one sent as text is left out of the subtitle, and so is a user that is not an
  // object. p4 stays without a name, but an id of only spaces drops its row, since a container
  // without an address has only its id to be opened by.
  const Json reply = Json::parse(R"({"data":[
    {"id":"p1","playlist_name":"Lofi","track_count":0,"user":{"name":" Ann "}},
    {"id":"p2","playlist_name":"Twelve","track_count":12},
    {"id":" ","playlist_name":"No id","track_count":3},
    {"id":"p3","playlist_name":"Both","track_count":7,"user":{"name":"Bob"}},
    {"id":"p4","track_count":"5","user":"Carl"}
  ]})");
  EXPECT_EQ(items_json(audius_playlist_items(reply)),
            R"([{"id":"p1","title":"Lofi","subtitle":"Ann","url":"","duration":0.0,"container":true},)"
            R"({"id":"p2","title":"Twelve","subtitle":"12","url":"","duration":0.0,"container":true},)"
            R"({"id":"p3","title":"Both","subtitle":"7 · Bob","url":"","duration":0.0,"container":true},)"
            R"({"id":"p4","title":"","subtitle":"","url":"","duration":0.0,"container":true}])");
  EXPECT_TRUE(audius_playlist_items(Json::parse(R"({"data":{}})")).empty());
}

TEST(JamendoSearch, AlbumsAreContainers) {
  // Ids count only as text, so the numeric 104 is read as missing and its album is dropped.
  const Json reply = Json::parse(R"({"headers":{"status":"success"},"results":[
    {"id":"104","name":"Album","artist_name":"Band"},{"id":104,"name":"Numeric id"},{"id":"","name":"Empty"}]})");
  EXPECT_EQ(items_json(jamendo_album_items(reply)),
            R"([{"id":"104","title":"Album","subtitle":"Band","url":"","duration":0.0,"container":true}])");
}

TEST(ArchiveSearch, ExpressionAndDocuments) {
  EXPECT_EQ(archive_expression(""), "mediatype:etree");
  // Plain text is put in brackets before the media filter is added; without them, an OR typed by
  // the user could escape the AND.
  EXPECT_EQ(archive_expression("jazz"), "(jazz) AND (mediatype:audio OR mediatype:etree)");
  EXPECT_EQ(archive_expression("collection:78rpm"), "collection:78rpm");
  // Only the exact lower-case field names stop the wrapping. They may stand anywhere in the text,
  // as the next case shows with mediatype inside brackets.
  EXPECT_EQ(archive_expression("Collection:78rpm"), "(Collection:78rpm) AND (mediatype:audio OR mediatype:etree)");
  EXPECT_EQ(archive_expression("blues AND (mediatype:etree OR collection:netlabels)"),
            "blues AND (mediatype:etree OR collection:netlabels)");
  // A list of creators gives its first entry. A title of another type falls back to the
  // identifier, as 7 does, but a list whose first entry is not text gives an empty title instead.
  // Neither field is trimmed, so " Live " keeps its spaces.
  const Json reply = Json::parse(R"({"response":{"numFound":5,"docs":[
    {"identifier":"gd1977","title":" Live ","creator":["Band A","Band B"]},
    {"identifier":"notitle","creator":" Solo "},
    {"identifier":"arr","title":[5,"x"],"creator":[]},
    {"identifier":"","title":"skipped"},
    {"identifier":"num","title":7,"creator":{"a":1}}
  ]}})");
  EXPECT_EQ(items_json(archive_doc_items(reply)),
            R"([{"id":"gd1977","title":" Live ","subtitle":"Band A","url":"","duration":0.0,"container":true},)"
            R"({"id":"notitle","title":"notitle","subtitle":" Solo ","url":"","duration":0.0,"container":true},)"
            R"({"id":"arr","title":"","subtitle":"","url":"","duration":0.0,"container":true},)"
            R"({"id":"num","title":"num","subtitle":"","url":"","duration":0.0,"container":true}])");
  EXPECT_TRUE(archive_doc_items(Json::parse(R"({"response":{"docs":{}}})")).empty());
  EXPECT_TRUE(archive_doc_items(Json::parse(R"([1])")).empty());
}

TEST(PodcastSearch, FeedsAreContainers) {
  // The feed address serves as the id, so a row without one, or with an ftp one, is dropped.
  const Json reply = Json::parse(R"({"resultCount":3,"results":[
    {"feedUrl":"https://f/1.xml","collectionName":"Show","artistName":"Host"},
    {"feedUrl":"ftp://f/2.xml","collectionName":"Ftp"},
    {"collectionName":"No feed"},
    {"feedUrl":"http://f/3","collectionName":"Plain"}]})");
  EXPECT_EQ(items_json(podcast_items(reply)),
            R"([{"id":"https://f/1.xml","title":"Show","subtitle":"Host","url":"","duration":0.0,"container":true},)"
            R"({"id":"http://f/3","title":"Plain","subtitle":"","url":"","duration":0.0,"container":true}])");
}

TEST(AudiusLoad, TracksStreamFromTheHostThatAnswered) {
  // Only the boolean false hides a track; the text "false" and a missing flag leave it in the
  // list. A length may be a clock text, so "3:05" is 185, while null and the overflowing 1e999
  // become 0.
  const Json reply = Json::parse(R"({"data":[
    {"id":"t1","title":"One","user":{"name":"Ann"},"duration":245.7},
    {"id":"t2","title":"Off","is_streamable":false,"duration":1},
    {"id":"t3","is_streamable":"false","duration":"3:05"},
    {"id":"t4","title":"On","is_streamable":true,"duration":null},
    {"id":"  ","title":"Blank id"},
    {"id":"t5","title":"Huge","duration":"1e999"}
  ]})");
  EXPECT_EQ(items_json(audius_track_items(reply, "https://dp2")),
            R"([{"id":"t1","title":"One","subtitle":"Ann","url":"https://dp2/v1/tracks/t1/stream?app_name=nuvra","duration":245.7,"container":false},)"
            R"({"id":"t3","title":"","subtitle":"","url":"https://dp2/v1/tracks/t3/stream?app_name=nuvra","duration":185.0,"container":false},)"
            R"({"id":"t4","title":"On","subtitle":"","url":"https://dp2/v1/tracks/t4/stream?app_name=nuvra","duration":0.0,"container":false},)"
            R"({"id":"t5","title":"Huge","subtitle":"","url":"https://dp2/v1/tracks/t5/stream?app_name=nuvra","duration":0.0,"container":false}])");
  EXPECT_TRUE(audius_track_items(Json::parse(R"({"data":"x"})"), "https://h").empty());
}

TEST(JamendoLoad, TracksWithoutAudioAreSkipped) {
  const Json reply = Json::parse(R"({"results":[
    {"id":"1","name":"First","artist_name":"Band","audio":"https://j/1.mp3","duration":200},
    {"id":"2","name":"No audio","audio":""},
    {"id":"3","name":"Third","audio":" https://j/3.mp3 ","duration":"1:00"}]})");
  EXPECT_EQ(items_json(jamendo_track_items(reply)),
            R"([{"id":"1","title":"First","subtitle":"Band","url":"https://j/1.mp3","duration":200.0,"container":false},)"
            R"({"id":"3","title":"Third","subtitle":"","url":"https://j/3.mp3","duration":60.0,"container":false}])");
}

TEST(ArchiveLoad, FormatRanks) {
  struct Case {
    const char* format;
    std::optional<int> rank;
  };
  // A lower rank is preferred. The format is searched for a word within it, whatever its case, so
  // "64Kbps MP3" and " mp3 " both rank 0. "Ogg Video" has no rank, so ogg alone is not enough.
  const Case cases[] = {{"VBR MP3", 0},    {"64Kbps MP3", 0},    {"Ogg Vorbis", 1}, {"24bit Flac", 2},
                        {"Flac", 2},       {"Ogg Video", std::nullopt}, {"Text", std::nullopt},
                        {"", std::nullopt}, {" mp3 ", 0}};
  for (const Case& c : cases) EXPECT_EQ(archive_format_rank(Json{{"format", c.format}}), c.rank) << c.format;
  EXPECT_EQ(archive_format_rank(Json::object()), std::nullopt);
}

// A null track or title leaves the key out altogether, so the record looks like one that never had
// it, not one holding null.
Json file(const char* name, const char* format, const char* track = nullptr, const char* title = nullptr) {
  Json f{{"name", name}, {"format", format}};
  if (track) f["track"] = track;
  if (title) f["title"] = title;
  return f;
}

TEST(ArchiveLoad, BestFormatOnlyInTrackOrder) {
  // MP3 is the best format present, so the ogg, flac and jpg files go. The rest sort by track as a
  // number, with "1/12" read as 1, so 10 comes after 2; files without a track come last, by name,
  // B before c although c was listed first.
  Json files = Json::array({
      file("c.mp3", "VBR MP3"),
      file("10.mp3", "VBR MP3", "10", "Ten"),
      file("01.ogg", "Ogg Vorbis", "1", "One"),
      file("B.mp3", "VBR MP3"),
      file("02.mp3", "VBR MP3", "2", "Two"),
      file("01.mp3", "VBR MP3", "1/12", "One"),
      file("01_64kb.mp3", "64Kbps MP3", "1/12", "One"),
      file("01.flac", "Flac", "1", "One"),
      file("cover.jpg", "JPEG"),
  });
  const Json metadata{{"files", files}};
  const Items items = archive_file_items("concert", metadata, "https://archive.org");
  std::vector<std::string> names;
  for (const auto& i : items) names.push_back(i.id);
  EXPECT_EQ(names, (std::vector<std::string>{"01.mp3", "01_64kb.mp3", "02.mp3", "10.mp3", "B.mp3", "c.mp3"}));
  EXPECT_EQ(items[0].url, "https://archive.org/download/concert/01.mp3");

  // Without MP3, Ogg outranks Flac even though the Flac file is listed first.
  const Json no_mp3{{"files", Json::array({file("a.flac", "Flac", "1"), file("a.ogg", "Ogg Vorbis", "1")})}};
  const Items ogg = archive_file_items("x", no_mp3, "https://archive.org");
  ASSERT_EQ(ogg.size(), 1u);
  EXPECT_EQ(ogg[0].id, "a.ogg");
  EXPECT_TRUE(archive_file_items("x", Json{{"files", Json::array({file("a.txt", "Text")})}}, "https://a").empty());
  EXPECT_TRUE(archive_file_items("x", Json::object(), "https://a").empty());
}

TEST(ArchiveLoad, FileItemsTitlesAddressesAndKeys) {
  // The title is the last part of the path without its last extension, so "03 Song.final.mp3"
  // loses only .mp3. The name is split at its slash before it goes into the address, otherwise the
  // slash would be encoded as %2F.
  const Json f = Json::parse(R"({"name":"CD1/03 Song.final.mp3","format":"VBR MP3","creator":"Band","length":"4:05","track":"3"})");
  auto e = archive_file_item("my item", f, "https://archive.org");
  ASSERT_TRUE(e);
  EXPECT_EQ(*write_json(to_json(e->item), JsonStyle::Compact),
            R"({"id":"CD1/03 Song.final.mp3","title":"03 Song.final","subtitle":"Band",)"
            R"("url":"https://archive.org/download/my%20item/CD1/03%20Song.final.mp3","duration":245.0,"container":false})");
  EXPECT_EQ(e->key, 3);
  struct Case {
    const char* name;
    const char* title;
  };
  // With no dot in the last part the name stays whole, path included: the dot in b.c belongs to a
  // folder.
  for (const Case& c : {Case{"notes", "notes"}, Case{"d/.hidden", ""}, Case{"a/b.c/notes", "a/b.c/notes"}}) {
    auto item = archive_file_item("x", Json{{"name", c.name}}, "https://a");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->item.title, c.title) << c.name;
    EXPECT_EQ(item->key, std::numeric_limits<double>::max()) << c.name;
  }
  EXPECT_FALSE(archive_file_item("x", Json{{"name", "a"}}, "mailto:x"));
  // Track texts that do not read sort last; one that reads nan sorts after every number.
  const auto key = [](const char* track) { return archive_file_item("x", Json{{"name", "n"}, {"track", track}}, "https://a")->key; };
  // "1/12" reads as 1, but the space before the slash makes the number unreadable.
  EXPECT_EQ(key("1 /12"), std::numeric_limits<double>::max());
  EXPECT_EQ(key("-1"), -1);
  ArchiveEntry nan{key("nan"), {}};
  ArchiveEntry last{std::numeric_limits<double>::max(), {}};
  // nan compares false with everything, so a plain less-than would make it equivalent to every key
  // and break the strict weak ordering a sort requires. Both directions are checked to show that
  // nan has a fixed place, behind even the largest double.
  EXPECT_TRUE(archive_file_order(last, nan));
  EXPECT_FALSE(archive_file_order(nan, last));
}

TEST(ArchiveLoad, AtMostThreeHundredFiles) {
  Json files = Json::array();
  // Files go in backwards to show that sorting precedes the cap: cutting first would keep 350 down
  // to 51, and the front would be t51.
  for (int i = 350; i > 0; --i)
    files.push_back(file(("t" + std::to_string(i) + ".mp3").c_str(), "VBR MP3", std::to_string(i).c_str()));
  const Items items = archive_file_items("big", Json{{"files", files}}, "https://a");
  ASSERT_EQ(items.size(), 300u);
  EXPECT_EQ(items.front().id, "t1.mp3");
  EXPECT_EQ(items.back().id, "t300.mp3");
}

}  // namespace
}  // namespace nuvra::sources
