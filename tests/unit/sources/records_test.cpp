// The records of the catalogues and the small readers every catalogue routine relies on.
#include <gtest/gtest.h>

#include <cmath>

#include "common/json_writer.h"
#include "common/strict_json.h"
#include "sources/catalogue_client.h"
#include "sources/reply_fields.h"
#include "sources/source_item.h"
#include "sources/web_address.h"

namespace nuvra::sources {
namespace {

// A text that is not strict JSON and JSON that is not a track both come back as the error of one
// Result, so a row can expect either.
Result<RemoteTrack> read_track_text(const std::string& text) {
  auto json = parse_strict_json(text);
  if (!json) return json.take_error();
  return JsonDecode<RemoteTrack>::decode(*json);
}

std::string compact(const Json& j) { return *write_json(j, JsonStyle::Compact); }

TEST(RemoteTrackRecord, ReadsBothShapesAndRefusesWhatIsNotATrack) {
  struct Case {
    const char* text;
    const char* written;  // the track written back, or null when the read fails
    const char* error;    // a part of the error text
  };
  // The array form is read by position as title, subtitle, address and duration, and needs exactly
  // four elements; the object form is read by key, and extra keys such as id and container are
  // ignored. Whole numbers become doubles, so 215 is written back as 215.0, and a negative length
  // passes unchanged. Nothing is coerced: null or the text "215" as a duration is an error, as are
  // a missing field and a repeated key.
  const Case cases[] = {
      {R"({"url":"https://a/1","duration":12.5,"title":"T","subtitle":"S"})",
       R"({"title":"T","subtitle":"S","url":"https://a/1","duration":12.5})", ""},
      {R"({"id":"x","title":"T","subtitle":"","url":"u","duration":215,"container":false})",
       R"({"title":"T","subtitle":"","url":"u","duration":215.0})", ""},
      {R"({"title":"T","subtitle":"S","url":"u","duration":-3})",
       R"({"title":"T","subtitle":"S","url":"u","duration":-3.0})", ""},
      {R"(["T","S","u",60])", R"({"title":"T","subtitle":"S","url":"u","duration":60.0})", ""},
      {R"({"title":"T","subtitle":"S","url":"u","duration":null})", nullptr, "invalid type"},
      {R"({"title":"T","subtitle":"S","url":"u","duration":"215"})", nullptr, "invalid type"},
      {R"({"title":"T","url":"u","duration":1})", nullptr, "subtitle"},
      {R"({"duration":1})", nullptr, "title"},
      {R"({"title":null,"subtitle":"S","url":"u","duration":1})", nullptr, "invalid type"},
      {R"(["T","S","u"])", nullptr, "4 elements"},
      {R"(["T","S","u",1,2])", nullptr, ""},
      {R"({"title":"T","title":"U","subtitle":"S","url":"u","duration":1})", nullptr, "title"},
      {R"("T")", nullptr, "struct RemoteTrack"},
  };
  for (const Case& c : cases) {
    auto track = read_track_text(c.text);
    if (c.written) {
      ASSERT_TRUE(track) << c.text << ": " << track.error();
      EXPECT_EQ(compact(to_json(*track)), c.written) << c.text;
    } else {
      ASSERT_FALSE(track) << c.text;
      EXPECT_NE(track.error().find(c.error), std::string::npos) << c.text << " -> " << track.error();
    }
  }
}

TEST(SourceItemRecord, WritesKeysInOrderAndBecomesARemoteTrack) {
  const SourceItem container{"pl1", "Lista", "12 · Ktoś", "", 0, true};
  const SourceItem station{"uuid", "Radio", "Poland · MP3", "https://s/1#live", 0, false};
  const SourceItem track{"t", "Song", "Band", "https://a/t", 180, false};
  EXPECT_EQ(compact(to_json(std::vector<SourceItem>{container, station, track})),
            R"([{"id":"pl1","title":"Lista","subtitle":"12 · Ktoś","url":"","duration":0.0,"container":true},)"
            R"({"id":"uuid","title":"Radio","subtitle":"Poland · MP3","url":"https://s/1#live","duration":0.0,"container":false},)"
            R"({"id":"t","title":"Song","subtitle":"Band","url":"https://a/t","duration":180.0,"container":false}])");
  EXPECT_EQ(to_remote_track(track), (RemoteTrack{"Song", "Band", "https://a/t", 180}));
  // A whole item is what a window sends as the station of a radio favourite.
  auto back = JsonDecode<RemoteTrack>::decode(to_json(station));
  ASSERT_TRUE(back);
  // An item becomes a track by two routes, directly and through its JSON, and they must agree;
  // this works because the decoder ignores id and container.
  EXPECT_EQ(*back, to_remote_track(station));
}

TEST(CatalogueAddress, FormEncodesPairsAndReportsBadBases) {
  struct Case {
    const char* base;
    QueryPairs pairs;
    const char* expected;
  };
  // Pairs are form-encoded: a space becomes +, while *-._ stay and ~ and brackets are escaped, as
  // is each byte of a non-ASCII letter, so ż becomes %C5%BC. Pairs join an existing query with &,
  // a base without a path gains a slash, and scheme and host are lowercased. With no pairs no
  // question mark is added.
  const Case cases[] = {
      {"https://archive.org/advancedsearch.php", {{"fl[]", "identifier"}, {"sort[]", "downloads desc"}},
       "https://archive.org/advancedsearch.php?fl%5B%5D=identifier&sort%5B%5D=downloads+desc"},
      {"https://h/x?a=1", {{"q", "hip hop"}}, "https://h/x?a=1&q=hip+hop"},
      {"https://h", {{"q", "zażółć*-._~!'()"}}, "https://h/?q=za%C5%BC%C3%B3%C5%82%C4%87*-._%7E%21%27%28%29"},
      {"https://H.Example:8443/p", {}, "https://h.example:8443/p"},
      {"HTTPS://h/p", {{"k", "a&b=c+d"}}, "https://h/p?k=a%26b%3Dc%2Bd"},
  };
  for (const Case& c : cases) {
    auto url = build_url(c.base, c.pairs);
    ASSERT_TRUE(url) << c.base << ": " << url.error();
    EXPECT_EQ(*url, c.expected);
  }
  // The first four lack a scheme, lack a host, have a port above 65535 and have a port that is not
  // a number.
  for (const char* bad : {"/json/stations/search", "https://", "https://h:99999/x", "https://h:8x/x", ""}) {
    auto url = build_url(bad, {});
    ASSERT_FALSE(url) << bad;
    EXPECT_TRUE(url.error().starts_with("zły adres: ")) << url.error();
    EXPECT_GT(url.error().size(), std::string("zły adres: ").size());
  }
}

TEST(CatalogueAddress, AppendsPathSegmentsEncoded) {
  auto a = parse_web_address("https://archive.org/download/");
  ASSERT_TRUE(a);
  // "." and ".." are accepted but add nothing, so a name cannot climb out of the base path. A call
  // adds one segment at most, hence % and / inside it become %25 and %2F, and a space becomes %20,
  // not the + of a query.
  for (const char* s : {"my item", "CD1", ".", "..", "03 Song%/x.mp3"}) EXPECT_TRUE(append_path_segment(*a, s));
  EXPECT_EQ(a->text(), "https://archive.org/download/my%20item/CD1/03%20Song%25%2Fx.mp3");
  auto opaque = parse_web_address("mailto:someone");
  ASSERT_TRUE(opaque);
  EXPECT_FALSE(append_path_segment(*opaque, "x"));
}

TEST(ReplyFields, ClockDurationsAndNumbers) {
  struct Case {
    const char* text;
    double seconds;
  };
  // Each colon multiplies what stands before it by 60, and minutes may exceed 59: 62:03 is 62 * 60
  // + 3 = 3723. One unreadable part makes the whole length 0, as :30 and 4:xx show, and
  // hexadecimal or a space within a number is unreadable too. Spaces around a part are allowed.
  const Case cases[] = {{"245", 245},     {"4:05", 245},   {"1:02:03", 3723}, {"62:03", 3723},
                        {"3.5", 3.5},     {"", 0},         {":30", 0},        {"4:xx", 0},
                        {" 4 : 05 ", 245}, {"+1e1", 10},   {"0x10", 0},       {"1 0", 0},
                        {"-2", -2},       {".5", 0.5},     {"5.", 5},         {"e5", 0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(parse_clock_duration(c.text), c.seconds) << c.text;
  // Infinity and nan still count as numbers at this level; duration_field is what turns them into
  // 0.
  EXPECT_TRUE(std::isinf(parse_clock_duration("INF")));
  EXPECT_TRUE(std::isnan(parse_clock_duration("nan")));
  EXPECT_TRUE(std::isinf(*parse_decimal("Infinity")));
  EXPECT_FALSE(parse_decimal("infinit"));
}

TEST(ReplyFields, ReadMembersWithTheirDefaults) {
  // The escapes reach the JSON parser untouched because the literal is raw. big is 2^64 - 1,
  // beyond a signed 64-bit integer, and huge overflows to minus infinity when read as a double.
  const Json doc = Json::parse(R"({"t":"  x\u00a0\u3000","n":null,"i":42,"f":4.5,"big":18446744073709551615,
                                   "s":"3:05","arr":[1],"obj":{"a":1},"inf":"inf","nan":"NaN","huge":"-1e999"})");
  EXPECT_EQ(text_field(doc, "t"), "x");
  for (const char* k : {"n", "i", "arr", "obj", "missing"}) EXPECT_EQ(text_field(doc, k), "") << k;
  EXPECT_EQ(text_field(Json::array(), "t"), "");
  EXPECT_EQ(integer_field(doc, "i"), 42);
  // A fraction is not cut down to 4 and an oversized value does not wrap; both give the default.
  for (const char* k : {"f", "big", "s", "missing"}) EXPECT_EQ(integer_field(doc, k), 0) << k;
  EXPECT_DOUBLE_EQ(duration_field(doc, "f"), 4.5);
  EXPECT_DOUBLE_EQ(duration_field(doc, "i"), 42);
  EXPECT_DOUBLE_EQ(duration_field(doc, "s"), 185);
  // A length that is not finite is no length at all.
  for (const char* k : {"n", "inf", "nan", "huge", "obj", "missing"}) EXPECT_EQ(duration_field(doc, k), 0) << k;
  EXPECT_EQ(list_field(doc, "arr").size(), 1u);
  EXPECT_TRUE(list_field(doc, "obj").empty());
}

TEST(JamendoError, OnlyAFailedStatusIsAnError) {
  struct Case {
    const char* reply;
    std::optional<std::string> error;
  };
  // The match is exact, so "Failed" is no error, and headers or a status of the wrong type count
  // as none. The message is trimmed, and a failed reply without a readable one is still an error.
  const Case cases[] = {
      {R"({"headers":{"status":"failed","error_message":"  Your credential is suspended  "}})",
       "Your credential is suspended"},
      {R"({"headers":{"status":"failed"}})", ""},
      {R"({"headers":{"status":"failed","error_message":5}})", ""},
      {R"({"headers":{"status":"Failed","error_message":"x"}})", std::nullopt},
      {R"({"headers":{"status":"success"}})", std::nullopt},
      {R"({"headers":{"status":true}})", std::nullopt},
      {R"({"headers":"failed"})", std::nullopt},
      {R"({"results":[]})", std::nullopt},
      {R"([])", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(jamendo_error(Json::parse(c.reply)), c.error) << c.reply;
}

}  // namespace
}  // namespace nuvra::sources
