/*
 * Pins the JSON forms of Entry and RemoteTrack in both directions: the text that to_json writes,
 * the inputs that decode accepts, and the errors it gives for the rest. Accepted and refused
 * inputs sit in tables that a loop runs through the decoder, with the input text in the failure
 * message. Both types read as an object with keys in any order or as an array in field order, and
 * both write an object in field order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "playlist/records/entry.h"
#include "playlist/records/remote_track.h"

namespace nuvra {
namespace {

Result<Entry> read_entry(const char* text) { return JsonDecode<Entry>::decode(Json::parse(text)); }

TEST(EntryJson, WritesKeysInOrderAndNonFiniteDurationAsNull) {
  // The duration is given as the integer 0 but stored as a double, hence 0.0 in the text.
  Entry e{"http://radio.example/a#live", "Radio", 0, EntrySource::Stream};
  EXPECT_EQ(to_json(e).dump(),
            R"({"path":"http://radio.example/a#live","title":"Radio","duration":0.0,"source":"stream"})");
  // JSON has no number for infinity, so null stands in for it.
  e.duration = std::numeric_limits<double>::infinity();
  EXPECT_EQ(to_json(e).dump(2),
            "{\n  \"path\": \"http://radio.example/a#live\",\n  \"title\": \"Radio\",\n"
            "  \"duration\": null,\n  \"source\": \"stream\"\n}");
}

// A source left out reads as Local, in an object and in an array alike. An enum value may also be
// an object with a null inside, as {"stream":null}, and unknown keys such as "extra" are passed
// over.
TEST(EntryJson, ReadsAcceptedForms) {
  struct Case {
    const char* text;
    EntrySource source;
    double duration;
  } cases[] = {
      {R"({"source":"youtube","duration":3,"title":"t","path":"p"})", EntrySource::Youtube, 3.0},
      {R"({"path":"p","title":"t","duration":1.5})", EntrySource::Local, 1.5},
      {R"(["p","t",2])", EntrySource::Local, 2.0},
      {R"(["p","t",2,"spotify"])", EntrySource::Spotify, 2.0},
      {R"({"path":"p","title":"t","duration":1,"source":{"stream":null},"extra":[1,{}]})",
       EntrySource::Stream, 1.0},
  };
  for (const auto& c : cases) {
    auto r = read_entry(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error();
    EXPECT_EQ(r->path, "p");
    EXPECT_EQ(r->title, "t");
    EXPECT_EQ(r->source, c.source) << c.text;
    EXPECT_EQ(r->duration, c.duration) << c.text;
  }
}

// Null must not turn into 0, which would be a real length; it becomes a non-finite value, and so
// survives a round trip.
TEST(EntryJson, NullDurationReadsAsUnknownAndWritesBackAsNull) {
  auto r = read_entry(R"({"path":"p","title":"t","duration":null})");
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(std::isfinite(r->duration));
  EXPECT_TRUE(to_json(*r)["duration"].is_null());
}

// Only source may be left out. With several fields missing the first in field order is named:
// {"duration":1} lacks path and title, and the error speaks of path. Variant names are
// case-sensitive, so "Local" is refused.
TEST(EntryJson, RefusesBrokenEntries) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"path":"p","title":"t"})", "missing field `duration`"},
      {R"({"duration":1})", "missing field `path`"},
      {R"({"path":"p","duration":1})", "missing field `title`"},
      {R"({"path":"p","title":"t","duration":1,"source":"radio"})",
       "unknown variant `radio`, expected one of `local`, `youtube`, `spotify`, `stream`"},
      {R"({"path":"p","title":"t","duration":1,"source":"Local"})", "unknown variant `Local`"},
      {R"({"path":"p","title":"t","duration":1,"source":{"stream":1}})", "invalid type"},
      {R"({"path":"p","title":"t","duration":1,"source":null})", "invalid type"},
      {R"({"path":1,"title":"t","duration":1})", "invalid type"},
      {R"({"path":"p","title":"t","duration":"1"})", "invalid type"},
      {R"(["p","t"])", "invalid length 2, expected struct Entry with 4 elements"},
      {R"(["p","t",1,"local",5])", "invalid length 5"},
      {R"("p")", "invalid type"},
  };
  for (const auto& c : cases) {
    auto r = read_entry(c.text);
    ASSERT_FALSE(r) << c.text;
    // A substring is enough to match, so a row may give just the telling part of a longer message.
    EXPECT_NE(r.error().find(c.error), std::string::npos) << c.text << " gave " << r.error();
  }
}

// The keys id and container belong to no field, so they are dropped and do not come back in the
// output.
TEST(RemoteTrackJson, ReadsAnyKeyOrderAndWritesFieldOrder) {
  auto r = JsonDecode<RemoteTrack>::decode(Json::parse(
      R"({"url":"https://x","duration":215,"title":"T","subtitle":"","id":"9","container":false})"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(to_json(*r).dump(), R"({"title":"T","subtitle":"","url":"https://x","duration":215.0})");
  auto a = JsonDecode<RemoteTrack>::decode(Json::parse(R"(["T","S","http://y",60])"));
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->duration, 60.0);
}

// Unlike an Entry, a track needs a real duration, so null is refused here. An empty subtitle is
// fine, but a missing one is not.
TEST(RemoteTrackJson, RefusesBrokenTracks) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"title":"T","subtitle":"","url":"u","duration":null})", "invalid type: null"},
      {R"({"title":"T","subtitle":"","url":"u","duration":"215"})", "invalid type"},
      {R"({"title":"T","url":"u","duration":1})", "missing field `subtitle`"},
      {R"(["T","S","u"])", "invalid length 3, expected struct RemoteTrack with 4 elements"},
      {R"(["T","S","u",1,2])", "invalid length 5"},
      {R"(7)", "expected struct RemoteTrack"},
  };
  for (const auto& c : cases) {
    auto r = JsonDecode<RemoteTrack>::decode(Json::parse(c.text));
    ASSERT_FALSE(r) << c.text;
    EXPECT_NE(r.error().find(c.error), std::string::npos) << c.text << " gave " << r.error();
  }
}

}  // namespace
}  // namespace nuvra
