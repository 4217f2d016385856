/*
 * Pins the text form of the saved state: what the writer produces, what the reader accepts and
 * what it refuses. Most tests build a record or a text, pass it through persisted_to_json() and
 * parse_persisted(), and compare the outcome, often by a second pass. Reader and writer are held
 * to each other, so that a file the program writes can be read at its next start. The last test
 * covers how the screen name is chosen from a new or an old key.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "common/json_writer.h"
#include "common/strict_json.h"
#include "state/legacy_kinds.h"
#include "state/persisted.h"

using namespace nuvra;

namespace {
// A record with most fields moved off their defaults, so a field lost on the way shows up as a
// difference. It leaves out `kind`, which the reader takes but the writer test expects to be
// absent.
Persisted full_record() {
  Persisted p = default_persisted();
  // The stream has no known length; its NaN goes out as null and comes back as NaN.
  p.entries = {Entry{"/muzyka/zażółć.flac", "Gęślą jaźń", 183.25, EntrySource::Local},
               Entry{"https://radio.example/stream", "Radio", NAN, EntrySource::Stream}};
  p.current = 1;
  p.volume = 0.7f;
  p.balance = 0.3f;
  p.countdown = true;
  p.visual = 2;
  p.falloff = 0;
  p.main = MainLayout{-1920, 40};
  p.playlist = PlaylistLayout{0, 195, 440, 300, true};
  p.about = Offset{10, -20};
  Node child{7, "Dziecko", {}, {}};
  p.library = {Node{1, "default", {p.entries[0]}, {child}}};
  // One favourite without items and one with a list, since the two are written differently.
  p.favorites = {Favorite{FavoriteSource::Local, "1", "default", std::nullopt},
                 Favorite{FavoriteSource::Radio, "r", "Stacje",
                          std::vector<RemoteTrack>{{"S", "", "https://s.example", 215.5}}}};
  p.active = 1;
  p.shelf = LibraryLayout{440, 0, 500, 400, false};
  p.tube = LibraryLayout{-300, 0, 320, 240, true};
  p.vis = true;
  p.screen = "pack-kind_2";
  p.grip = 130;
  p.lang = "szl";
  p.eq_on = true;
  p.eq_preamp = -3.5f;
  // Fractions such as 0.1 and 1.3 have no exact binary form, so they show whether the text gives
  // back the same float.
  p.eq_bands = {0.1f, -12.0f, 12.0f, 1.3f, 0, 0, 0, 0, 0, 0.7f};
  p.eq_frequencies = {60, 170, 310, 600, 1000, 3000, 6000, 12000, 14000, 16000};
  p.eq_qualities.assign(10, 1.41f);
  p.eq = Offset{0, 195};
  p.eq_open = true;
  p.turntable = Offset{-200, 0};
  p.lyrics = PlaylistLayout{440, 195, 300, 400, false};
  p.youtube_web = LibraryLayout{0, 400, 640, 360, true};
  p.skin = "disk:neon";
  return p;
}

// Entries with a NaN duration never compare equal; compare through the text form instead.
void expect_same(const Persisted& a, const Persisted& b) {
  // Both NaN durations become null in the text, so equal records give equal strings.
  EXPECT_EQ(*persisted_to_json(a), *persisted_to_json(b));
}
}  // namespace

// The text comparison covers the whole record; the direct checks after it would catch a value that
// the writer drops from both sides alike.
TEST(Persisted, WrittenTextReadsBackAsTheSameRecord) {
  const Persisted p = full_record();
  auto text = persisted_to_json(p);
  ASSERT_TRUE(text.ok()) << text.error();
  auto back = parse_persisted(*text);
  ASSERT_TRUE(back.ok()) << back.error();
  expect_same(*back, p);
  EXPECT_TRUE(std::isnan(back->entries[1].duration));
  EXPECT_EQ(back->eq_bands, p.eq_bands);
  EXPECT_EQ(back->main, p.main);
  ASSERT_TRUE(back->favorites[1].items);
  EXPECT_EQ((*back->favorites[1].items)[0].duration, 215.5);
}

// A station stored with a null length (the writer's form of a length that is not finite) keeps
// the file readable, and its favourite opens: the windows send the items of the library view back
// to playlist_load_streams, whose track reader wants a number.
TEST(Persisted, AStationStoredWithoutALengthReadsAndOpens) {
  // The null length and the ordinary 12 stand side by side, so the test shows that one doesn't
  // disturb the other.
  const std::string text = R"({"entries": [], "favorites": [{"source": "radio", "id": "r1", "title": "Jazz", "items": [)"
                           R"({"title": "Jazz FM", "subtitle": "PL", "url": "https://radio.example/jazz#live", "duration": null},)"
                           R"({"title": "Rock", "subtitle": "", "url": "https://radio.example/rock#live", "duration": 12}]}]})";
  auto stored = parse_persisted(text);
  ASSERT_TRUE(stored.ok()) << stored.error();
  ASSERT_EQ(stored->favorites.size(), 1u);
  // Takes the path of the library view: the favourites are turned into compact JSON, parsed again,
  // and their items decoded as tracks.
  auto view = write_json(to_json(stored->favorites), JsonStyle::Compact);
  ASSERT_TRUE(view.ok());
  const Json sent = Json::parse(*view)[0]["items"];
  auto opened = JsonDecode<std::vector<RemoteTrack>>::decode(sent);
  ASSERT_TRUE(opened.ok()) << opened.error();
  // The missing length has become 0, a number the track reader takes.
  EXPECT_EQ(*opened, (std::vector<RemoteTrack>{{"Jazz FM", "PL", "https://radio.example/jazz#live", 0.0},
                                               {"Rock", "", "https://radio.example/rock#live", 12.0}}));
  auto written = persisted_to_json(*stored);
  ASSERT_TRUE(written.ok());
  // The file also gets 0.0 in place of the null it was read from, so the repair lasts after the
  // next save.
  EXPECT_NE(written->find("\"url\": \"https://radio.example/jazz#live\",\n          \"duration\": 0.0"), std::string::npos)
      << *written;
}

// Compares literal pieces of the output, including key order, indentation and number form, so a
// change of layout that still parses is caught here.
TEST(Persisted, WriterFormIsExact) {
  Persisted p = default_persisted();
  // Must appear as 0.1. Widened to double first, the same float would print as
  // 0.10000000149011612.
  p.volume = 0.1f;
  auto text = *persisted_to_json(p);
  // rfind with position 0 can match only at the start, so this is a test for a prefix.
  EXPECT_EQ(text.rfind("{\n  \"entries\": [],\n  \"current\": null,\n  \"volume\": 0.1,\n", 0), 0u)
      << text;
  // Whole floats keep their ".0", while an empty list stays on one line.
  EXPECT_NE(text.find("\n  \"eq_bands\": [\n    0.0,\n"), std::string::npos);
  EXPECT_NE(text.find("\n  \"eq_frequencies\": [],\n"), std::string::npos);
  EXPECT_EQ(text.find("\"kind\""), std::string::npos);
  // The text ends at the closing brace, with no newline after it.
  const std::string tail = "\n  \"skin\": null\n}";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

  // Nested records keep their own order; a favourite without items has no `items` key; UTF-8
  // stays as it is.
  p = full_record();
  text = *persisted_to_json(p);
  EXPECT_NE(text.find("\"path\": \"/muzyka/zażółć.flac\",\n"
                      "      \"title\": \"Gęślą jaźń\",\n"
                      "      \"duration\": 183.25,\n"
                      "      \"source\": \"local\""),
            std::string::npos);
  EXPECT_NE(text.find("\"duration\": null,\n      \"source\": \"stream\""), std::string::npos);
  // The brace right after the title shows that it was the last key, so no `items` was written for
  // that favourite.
  EXPECT_NE(text.find("\"title\": \"default\"\n    },"), std::string::npos);
  EXPECT_NE(text.find("\"main\": {\n    \"x\": -1920,\n    \"y\": 40\n  },"), std::string::npos);
  EXPECT_NE(text.find("\"eq_preamp\": -3.5,"), std::string::npos);
  EXPECT_NE(text.find("    1.41,\n"), std::string::npos);
  EXPECT_NE(text.find("    16000.0\n  ],"), std::string::npos);
}

// The queue's entries are written without the Json form: the file must still be exactly what the
// writer makes of its own reading, whatever the entries hold.
TEST(Persisted, TheWrittenTextIsTheWritersOwnForm) {
  // Reads each text with the strict parser and writes it again with the general writer; the two
  // texts must match byte for byte.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The long queue gathers what a separate writer could get wrong: quotes, backslashes, control
  // characters, characters of several bytes, very large and very small numbers, and lengths that
  // are not finite.
  const std::vector<std::vector<Entry>> queues = {
      {},
      {Entry{"a.mp3", "", 0, EntrySource::Local}},
      {Entry{"/muzyka/Łąka \"1\".mp3", "Ala — \\ma\\ kota\t/\n\r\b\f\x01\x1f\x7f ✓ 🎵", 2, EntrySource::Local},
       Entry{"https://radio.example/live#live", "Radio", 0.1, EntrySource::Stream},
       Entry{"spotify:track:1", "x", 1e21, EntrySource::Spotify},
       Entry{"https://youtu.be/x", "y", 1000000.0, EntrySource::Youtube},
       Entry{"z", "z", nan, EntrySource::Local}, Entry{"w", "w", 1.5e-7, EntrySource::Local},
       Entry{"v", "v", -INFINITY, EntrySource::Local}, Entry{"u", "u", 183.25, EntrySource::Local}},
  };
  for (const auto& entries : queues) {
    // The records are copies, so each can have its entries replaced. Both a sparse and a full one
    // are used, as the text around the queue differs.
    for (Persisted p : {default_persisted(), full_record()}) {
      p.entries = entries;
      auto text = persisted_to_json(p);
      ASSERT_TRUE(text.ok()) << text.error();
      auto json = parse_strict_json(*text);
      ASSERT_TRUE(json.ok()) << json.error() << "\n" << *text;
      EXPECT_EQ(*write_json(*json), *text);
      EXPECT_EQ((*json)["entries"].size(), entries.size());
    }
  }
  Persisted p = default_persisted();
  // The byte \xff can't occur in UTF-8, so the writer must fail instead of producing a file that
  // can't be read. The space after it ends the escape, which would otherwise take in the letter b.
  p.entries = {Entry{"a.mp3", "zły \xff bajt", 1, EntrySource::Local}};
  EXPECT_FALSE(persisted_to_json(p).ok());
}

// Documents an uneven pair: the writer turns an infinite volume into null without an error, but
// the reader refuses null for that key.
TEST(Persisted, NonFiniteFloatsAreWrittenAsNullAndThenRefused) {
  Persisted p = default_persisted();
  p.volume = INFINITY;
  auto text = *persisted_to_json(p);
  EXPECT_NE(text.find("\"volume\": null,"), std::string::npos);
  // A float key takes no null: such a file is refused as a whole (and moved aside on load).
  EXPECT_FALSE(parse_persisted(text).ok());
}

// A number beyond the float range reads as the largest float of its sign, so the record it gives
// is written back as a number and reads again: an infinity would go out as null and the next read
// would refuse the whole file.
TEST(Persisted, FloatsBeyondTheSingleRangeReadAsItsLimitsAndWriteBackReadable) {
  // One row for each key that holds floats, with a getter so that single values and lists go
  // through the same checks.
  struct Field {
    const char* key;
    bool list;
    std::function<float(const Persisted&)> value;
  };
  const Field fields[] = {
      {"volume", false, [](const Persisted& p) { return p.volume; }},
      {"balance", false, [](const Persisted& p) { return p.balance; }},
      {"eq_preamp", false, [](const Persisted& p) { return p.eq_preamp; }},
      {"eq_bands", true, [](const Persisted& p) { return p.eq_bands.at(0); }},
      {"eq_frequencies", true, [](const Persisted& p) { return p.eq_frequencies.at(0); }},
      {"eq_qualities", true, [](const Persisted& p) { return p.eq_qualities.at(0); }},
  };
  // 1e39 is past the largest float, about 3.4e38, but fits a double; 1e308 is close to the limit
  // of double itself.
  for (const Field& f : fields)
    for (const char* number : {"1e39", "-1e39", "1e308"}) {
      // For a list the large number goes first, where the getter looks, with an ordinary 2 behind
      // it: "[1e39, 2]".
      const std::string value = f.list ? std::string("[") + number + ", 2]" : std::string(number);
      const std::string text = std::string("{\"") + f.key + "\": " + value + "}";
      // The sign is read from the text, so -1e39 expects the lowest float and the other two the
      // highest.
      const float limit = number[0] == '-' ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
      auto read = parse_persisted(text);
      ASSERT_TRUE(read.ok()) << text << ": " << read.error();
      EXPECT_EQ(f.value(*read), limit) << text;
      auto written = persisted_to_json(*read);
      ASSERT_TRUE(written.ok()) << text;
      auto again = parse_persisted(*written);
      ASSERT_TRUE(again.ok()) << text << " written as " << *written << ": " << again.error();
      EXPECT_EQ(f.value(*again), limit) << text;
      // Direct comparison works here because these records hold no NaN.
      EXPECT_EQ(*again, *read) << text;
    }
}

// A missing key and a fresh start differ: an empty object gives no equaliser gains, while
// default_persisted() gives ten zeros. The space and newline around the braces are accepted too.
TEST(Persisted, EmptyObjectReadsAsTheWhenMissingColumn) {
  auto p = parse_persisted(" {} \n");
  ASSERT_TRUE(p.ok());
  Persisted want;  // the when-missing values: no gains at all
  EXPECT_EQ(*p, want);
  EXPECT_TRUE(p->eq_bands.empty());
  EXPECT_EQ(default_persisted().eq_bands, std::vector<float>(10, 0.0f));
}

// Marks how lenient the reader is: whole numbers serve as floats, unknown keys are skipped at any
// depth, and optional parts may be null.
TEST(Persisted, AcceptedValues) {
  struct Case {
    const char* text;
    std::function<bool(const Persisted&)> check;
  };
  // The edges of the integer types are included: 255 for a one-byte field and
  // 18446744073709551615, the largest 64-bit value, for `current`.
  const Case cases[] = {
      {R"({"volume": 1})", [](const Persisted& p) { return p.volume == 1.0f; }},
      {R"({"volume": 0.25e1})", [](const Persisted& p) { return p.volume == 2.5f; }},
      {R"({"skin": null})", [](const Persisted& p) { return !p.skin; }},
      {R"({"main": null, "current": null})", [](const Persisted& p) { return !p.main && !p.current; }},
      {R"({"main": {"x": 10, "y": -5, "extra": [1, {"a": 2}]}})",
       [](const Persisted& p) { return p.main == MainLayout{10, -5}; }},
      {R"({"unknown": {"deep": [1, 2, {"x": null}]}, "other": "x", "grip": 120})",
       [](const Persisted& p) { return p.grip == 120; }},
      {R"({"grip": 255, "visual": 0, "falloff": 255})",
       [](const Persisted& p) { return p.grip == 255 && p.falloff == 255; }},
      {R"({"current": 18446744073709551615})",
       [](const Persisted& p) { return p.current == 18446744073709551615ull; }},
      {R"({"kind": 2})", [](const Persisted& p) { return p.kind == 2; }},
      {R"({"entries": [{"path": "a", "title": "t", "duration": null}]})",
       [](const Persisted& p) {
         // NaN equals nothing, itself included, so isnan is needed. The entry names no source and
         // becomes a local one.
         return p.entries.size() == 1 && std::isnan(p.entries[0].duration) &&
                p.entries[0].source == EntrySource::Local;
       }},
      {R"({"eq_bands": [1, 2.5], "eq_qualities": []})",
       [](const Persisted& p) { return p.eq_bands == std::vector<float>{1, 2.5f}; }},
      {"\t{\"lang\": \"en\"}\r\n", [](const Persisted& p) { return p.lang == "en"; }},
  };
  for (const auto& c : cases) {
    auto p = parse_persisted(c.text);
    ASSERT_TRUE(p.ok()) << c.text << ": " << p.error();
    EXPECT_TRUE(c.check(*p)) << c.text;
  }
}

// One bad value refuses the whole file, and the error names the innermost record at fault, which
// tells a damaged window layout from a damaged top level.
TEST(Persisted, RefusedFilesNameTheRecord) {
  struct Case {
    std::string text;
    // An empty text is found in any string, so such a row checks the refusal alone.
    const char* record;  // the record the error names
  };
  // Integer fields refuse 1e2 and 1.0 although both are whole. Ranges are strict: 300 doesn't fit
  // one byte, and 2147483648 is one more than a 32-bit int holds. A repeated known key is refused
  // even when both values agree, and a byte order mark or text after the object fails as well.
  const Case cases[] = {
      {"\xEF\xBB\xBF{}", "struct Persisted"},
      {"{} x", "struct Persisted"},
      {"{", "struct Persisted"},
      {R"({"volume": 1, "volume": 1})", "struct Persisted"},
      {R"({"main": {"x": 1, "y": 2, "x": 3}})", "struct MainLayout"},
      {R"({"eq": {"dx": 1, "dy": 2, "dy": 3}})", "struct Offset"},
      {R"({"shelf": {"dx": 0, "dx": 0}, "volume": 1})", "struct LibraryLayout"},
      {R"({"lyrics": {"dx": 0, "dy": 0, "width": 1, "height": 1, "visible": true, "visible": false}})",
       "struct PlaylistLayout"},
      {R"({"main": {"x": 1, "y": 2}, "playlist": {"dx": 1}, "main": {"x": 1, "y": 2}})", "struct Persisted"},
      {R"({"library": [{"id": 1, "name": "a", "children": [{"id": 2, "name": "b", "name": "c"}]}]})",
       "struct Node"},
      {R"({"favorites": [{"source": "radio", "id": "r", "id": "s"}]})", "struct Favorite"},
      {R"({"favorites": [{"source": "radio", "items": [{"title": "a", "url": "u", "url": "v"}]}]})",
       "struct RemoteTrack"},
      {R"({"volume": null})", "struct Persisted"},
      {R"({"eq_preamp": null})", "struct Persisted"},
      {R"({"eq_bands": [0, null]})", "struct Persisted"},
      {R"({"grip": 300})", "struct Persisted"},
      {R"({"grip": 120.5})", "struct Persisted"},
      {R"({"grip": 1e2})", "struct Persisted"},
      {R"({"visual": -1})", "struct Persisted"},
      {R"({"current": -1})", "struct Persisted"},
      {R"({"current": 1.0})", "struct Persisted"},
      {R"({"shuffle": null})", "struct Persisted"},
      {R"({"shuffle": 1})", "struct Persisted"},
      {R"({"lang": null})", "struct Persisted"},
      {R"({"screen": 5})", "struct Persisted"},
      {R"({"kind": 256})", "struct Persisted"},
      {R"({"entries": null})", "struct Persisted"},
      {R"({"main": {"x": 10}})", "struct MainLayout"},
      {R"({"playlist": {"dx": 0, "dy": 0, "width": -1, "height": 0, "visible": true}})",
       "struct PlaylistLayout"},
      {R"({"shelf": {"dx": 0, "dy": 0, "width": 1, "height": 1}})", "struct LibraryLayout"},
      {R"({"eq": {"dx": 2147483648, "dy": 0}})", "struct Offset"},
      {R"({"library": [{"name": "x"}]})", "struct Node"},
      {R"({"favorites": [{"source": "local", "id": "1"}]})", "struct Favorite"},
      {R"({"favorites": [{"source": "radio", "id": "r", "title": "t", "items": [{"title": "a"}]}]})",
       "struct"},
      {R"({"entries": [{"path": "a", "title": "t", "duration": 1, "source": "vinyl"}]})", ""},
      {"\"x\"", "struct Persisted"},
  };
  for (const auto& c : cases) {
    auto p = parse_persisted(c.text);
    ASSERT_FALSE(p.ok()) << c.text;
    // The message is printed beside the input, as the input alone doesn't show which record was
    // blamed.
    EXPECT_NE(p.error().find(c.record), std::string::npos) << c.text << " → " << p.error();
  }
}

// A usable `screen` name wins; otherwise the old number is looked up in the table of names.
TEST(Persisted, ResolveScreenKind) {
  struct Case {
    std::optional<std::string> screen;
    int kind;
    // Null means that the name in `screen` is expected back unchanged, so such a row must have
    // one.
    const char* want;
  };
  // The limits in pairs: 64 characters are taken and 65 refused; number 139 still has a name and
  // 140 falls back to "random". A space, a semicolon, an accented letter or an empty name also
  // sends the choice to the old number.
  const Case cases[] = {
      {std::nullopt, 0, "random"},
      {std::nullopt, 2, "barsFire"},
      {std::nullopt, 139, "saturnIce"},
      {std::nullopt, 140, "random"},
      {std::nullopt, 200, "random"},
      {"semi;colon", 3, "barsIce"},
      {"", 3, "barsIce"},
      {std::string(65, 'a'), 12, "wormhole"},
      {"with space", 200, "random"},
      {"zażółć", 1, "bars"},
      {std::string(64, 'a'), 1, nullptr},
      {"packKind-2_x", 5, "packKind-2_x"},
  };
  for (const auto& c : cases) {
    Persisted p;
    p.screen = c.screen;
    p.kind = static_cast<std::uint8_t>(std::min(c.kind, 255));
    if (c.kind > 255) continue;
    const std::string want = c.want ? c.want : *c.screen;
    EXPECT_EQ(resolve_screen_kind(p), want) << c.screen.value_or("<none>") << " " << c.kind;
  }
  // Three fixed points in the table: a name added or removed before one of them would shift it,
  // and old files would then open with another visual.
  EXPECT_STREQ(kLegacyVisualKinds[0], "random");
  EXPECT_STREQ(kLegacyVisualKinds[88], "fireBlue");
  EXPECT_STREQ(kLegacyVisualKinds[104], "mesh3");
}
