/*
 * Runs the lyrics lookup against a fake catalogue server, with the cache in a temporary directory
 * and a clock that the tests move by hand. lookup_lrclib is called directly to check replies,
 * caching and the spacing of requests; current_lyrics is called to check which source wins for the
 * current playlist entry. A test sets the reply, makes the lookup and then reads take_requests,
 * which also empties the record, so a count covers the time since the previous read.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/core/app.h"
#include "fake_catalogue.h"
#include "fixtures.h"
#include "lone_surrogates.h"
#include "lyrics/cache_key.h"
#include "lyrics/current_lyrics.h"
#include "lyrics/local_files.h"
#include "lyrics/lrclib.h"
#include "lyrics/lyrics.h"
#include "lyrics/spotify_track.h"
#include "platform/fake/fake_framework.h"
#include "playlist/playlist.h"

namespace nuvra::lyrics {
namespace {

// Tags are trimmed and lower-cased and the duration is rounded before the key is made, so one
// track spelled in different ways has one key: 214.6 and 215 both count as 215. The literal keys
// pin the format, because a changed key would no longer find files already in the cache.
TEST(CacheKey, NormalisedTagsAndRoundedDuration) {
  EXPECT_EQ(lyrics_cache_key("artist", "title", "album", 215.4),
            "e82f515fb6ff3b8ce12cbd5f328061514ee767e88e7fe684716b16356b5c2b10");
  EXPECT_EQ(lyrics_cache_key("  ARTIST\u3000", "\tTitle ", "Album", 214.6), lyrics_cache_key("artist", "title", "album", 215));
  // Full Unicode lower-casing, with the final small sigma at the end of a word.
  EXPECT_EQ(lyrics_cache_key("\u03a3\u039f\u03a6\u039f\u03a3", "title", "album", 216),
            "0807b014e7811c12b1a0cb081882414bc33f84b09041a238a64eb7b9b6b2ad3b");
  // Halves round to the even number: 215.5 gives 216, but 216.5 gives 216 too, and 0.5 gives 0.
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {{215.4, "215"}, {215.5, "216"}, {216.5, "216"}, {0.6, "1"}, {0.5, "0"}, {3600, "3600"}};
  for (const auto& c : cases) EXPECT_EQ(duration_text(c.seconds), c.text) << c.seconds;
}

class LyricsLookup : public ::testing::Test {
 protected:
  // The cache variable has to be set before the first lookup, so that files land under the
  // temporary home, where cache_file looks for them.
  void SetUp() override {
    ::setenv("XDG_CACHE_HOME", home.path().c_str(), 1);
    auto gate = std::make_shared<Lyrics>();
    // The gate reads the time and waits through these two hooks. The sleep hook records the length
    // and moves the clock on by it, as a real wait would, so spacing is checked without any delay.
    gate->now = [this] { return clock; };
    gate->sleep = [this](Lyrics::Clock::duration d) {
      slept.push_back(d);
      clock += d;
    };
    // This plain pointer lets a test change the gate later. It relies on app keeping the object it
    // is given on the next line.
    lyrics = gate.get();
    app.manage(gate);
    settings.host = server.origin();
    settings.agent = server.settings().agent;
    // Set after the agent is copied, since the copy would overwrite it.
    settings.agent.deadline = std::chrono::seconds(20);
  }

  // The cache key in cache_file is made from the same artist, title, album and 215.4, so the two
  // must change together.
  Result<LyricsSheet> lookup(std::optional<LyricsSheet> fallback = std::nullopt) {
    return lookup_lrclib(app, "/m/song.flac", "Artist", "Title", "Album", 215.4, std::move(fallback), settings);
  }
  // The reply stands for all following requests until a test sets another.
  void reply(int status, const std::string& body, Json headers = Json::object()) {
    server.set_routes(Json{{"/api/get", {{"status", status}, {"body", body}, {"headers", headers}}}});
  }
  // The extension tells the kind of text: "lrc" for synced lyrics, "txt" for plain ones.
  std::filesystem::path cache_file(const std::string& ext) const {
    return home.path() / "app.nuvra.player" / "lyrics" / (lyrics_cache_key("Artist", "Title", "Album", 215.4) + "." + ext);
  }

  fixtures::TempDir home;
  testing::FakeCatalogue server;
  // app is built from fw, so fw must be declared first. Members are destroyed in reverse order, so
  // fw also outlives app.
  platform::FakeFramework fw;
  App app{fw};
  Lyrics* lyrics = nullptr;
  Lyrics::Clock::time_point clock{};
  std::vector<Lyrics::Clock::duration> slept;
  LrclibSettings settings = lrclib_settings();
  // The source "embedded" tells this fallback apart from an answer of the service, which has
  // "lrclib". Its one line has no time.
  LyricsSheet local = [] {
    LyricsSheet s = lyrics_status("ok", "/m/song.flac", "Artist", "Title");
    s.lines = {{std::nullopt, "local words"}};
    s.source = "embedded";
    return s;
  }();
};

// Each reply is tried without and with a fallback. Without one, a 404, an instrumental track or an
// answer with no lyrics gives a status, while a rate limit, a server error or an unreadable body
// gives an error. With one, the fallback comes back unchanged in every case. The instrumental flag
// outweighs lyrics in the same body, and a Retry-After of 30 appears in the message as "30 s".
TEST_F(LyricsLookup, AnswersOfTheServiceWithAndWithoutAFallback) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    Json headers;
    std::string without;  // the status word, or the error text
    bool fallback_wins;
  } cases[] = {
      {"404", 404, "", Json::object(), "not-found", true},
      {"429 bare", 429, "", Json::object(), "LRCLIB ograniczył liczbę zapytań — spróbuj za kilka s", true},
      {"429 timed", 429, "", Json{{"Retry-After", "30"}}, "LRCLIB ograniczył liczbę zapytań — spróbuj za 30 s", true},
      {"500", 500, "", Json::object(), "nie mogę pobrać tekstu z LRCLIB: serwer odpowiedział błędem 500", true},
      {"instrumental", 200, R"({"instrumental":true,"plainLyrics":"x","syncedLyrics":"[00:01.00]x"})", Json::object(),
       "instrumental", true},
      {"nothing", 200, R"({"instrumental":false})", Json::object(), "not-found", true},
      {"no instrumental key", 200, R"({"plainLyrics":"x"})", Json::object(), "nie rozumiem odpowiedzi LRCLIB: ", true},
      {"duplicate key", 200, R"({"instrumental":false,"instrumental":false})", Json::object(),
       "nie rozumiem odpowiedzi LRCLIB: ", true},
      {"html", 200, "<html>", Json::object(), "nie rozumiem odpowiedzi LRCLIB: ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reply(c.status, c.body, c.headers);
    // The column "without" holds a status or an error text, depending on the case. Errors are
    // matched by their beginning only, so that detail after the colon may vary.
    auto bare = lookup();
    if (bare) EXPECT_EQ(bare->status, c.without);
    else EXPECT_TRUE(bare.error().starts_with(c.without)) << bare.error();
    auto with = lookup(local);
    ASSERT_TRUE(with.ok()) << with.error();
    EXPECT_EQ(*with, local);
    // The cases share one cache key, so a file written by one of them would answer the next
    // without a request.
    EXPECT_FALSE(std::filesystem::exists(cache_file("lrc")) || std::filesystem::exists(cache_file("txt")))
        << "negative answers are not cached";
  }
}

TEST_F(LyricsLookup, LyricsAreCachedAndTheCacheIsAskedFirst) {
  reply(200, R"({"instrumental":false,"plainLyrics":"plain words","syncedLyrics":"[00:01.00]one\n[00:02.00]two"})");
  auto first = lookup(local);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->source, "lrclib");
  EXPECT_TRUE(first->synced);
  EXPECT_EQ(first->lines.size(), 2u);
  EXPECT_EQ(server.take_requests().size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(cache_file("lrc")));
  EXPECT_FALSE(std::filesystem::exists(cache_file("txt"))) << "the plain text is not needed once the synced one gives lines";

  // The service now fails, the tags differ in case and blanks, and 215.0 rounds like 215.4. The
  // same lines can come back only if all of this leads to the same cache key.
  reply(500, "");
  auto again = lookup_lrclib(app, "/m/song.flac", " ARTIST ", "title", "album", 215.0, local, settings);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again->lines, first->lines);
  EXPECT_TRUE(server.take_requests().empty()) << "answered from the cache";

  // A cache file that gives nothing is a miss, and the next answer replaces it.
  std::ofstream(cache_file("lrc"), std::ios::trunc) << "[ar:x]\n";
  // Synced lyrics made of blanks count as none, so the plain text is used and stored under its own
  // extension.
  reply(200, R"({"instrumental":false,"syncedLyrics":"   ","plainLyrics":"just words"})");
  auto plain = lookup();
  ASSERT_TRUE(plain.ok()) << plain.error();
  EXPECT_FALSE(plain->synced);
  EXPECT_EQ(plain->lines.front().text, "just words");
  EXPECT_TRUE(std::filesystem::exists(cache_file("txt")));
  EXPECT_EQ(server.take_requests().size(), 1u);
}

// An escape of a lone surrogate half is valid JSON: the answer is read, the half as U+FFFD, and
// every other line of it is still there.
TEST_F(LyricsLookup, ALoneSurrogateEscapeCostsNoLine) {
  for (const auto& c : testing::lone_surrogates()) {
    // All cases share one key, so without this the cached answer of the previous case would come
    // back instead of the new reply.
    std::filesystem::remove(cache_file("lrc"));
    // The escape is joined in as text, so the body carries the escape sequence itself and the JSON
    // reader has to decode it.
    reply(200, R"({"instrumental":false,"plainLyrics":null,"syncedLyrics":"[00:01.00])" + c.escaped +
                   R"(\n[00:02.00]two"})");
    auto sheet = lookup();
    ASSERT_TRUE(sheet.ok()) << c.what << ": " << sheet.error();
    EXPECT_EQ(sheet->source, "lrclib") << c.what;
    ASSERT_EQ(sheet->lines.size(), 2u) << c.what;
    EXPECT_EQ(sheet->lines[0].text, c.read) << c.what;
    EXPECT_EQ(sheet->lines[1], (LyricLine{2.0, "two"})) << c.what;
  }
}

// Requests start at least 350 ms apart. The clock moves 100 ms after the first, so the second
// waits the other 250; after 400 ms more the third goes at once. The reply is a 404 because that
// is not cached, so each lookup reaches the service.
TEST_F(LyricsLookup, RequestsAreSpacedAndCarryTheTrack) {
  reply(404, "");
  ASSERT_TRUE(lookup().ok());
  EXPECT_TRUE(slept.empty()) << "the first request never waits";
  clock += std::chrono::milliseconds(100);
  ASSERT_TRUE(lookup().ok());
  ASSERT_EQ(slept.size(), 1u);
  EXPECT_EQ(slept[0], std::chrono::milliseconds(250));
  clock += std::chrono::milliseconds(400);
  ASSERT_TRUE(lookup().ok());
  EXPECT_EQ(slept.size(), 1u) << "350 ms had passed";
  auto requests = server.take_requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0], "/api/get?track_name=Title&artist_name=Artist&album_name=Album&duration=215");

  // A fallback covers a bad reply but not a broken gate: here the lookup fails although one was
  // given.
  lyrics->broken = true;
  auto refused = lookup(local);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "kolejka LRCLIB jest niedostępna");
}

// The server holds back its headers, so the deadline of 1500 ms is what ends the request. With no
// fallback, the timeout comes back as an error with the same opening as a server error.
TEST_F(LyricsLookup, AStalledServiceFailsInBoundedTime) {
  server.set_routes(Json{{"/api/get", {{"stall_headers", 30}}}});
  settings.agent.deadline = std::chrono::milliseconds(1500);
  auto r = lookup();
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("nie mogę pobrać tekstu z LRCLIB: ")) << r.error();
}

// The order of sources for a local file and for every kind of queue entry.
TEST_F(LyricsLookup, SourcesOfTheCurrentEntry) {
  const std::string song = home.file("song.wav");
  // sox writes one second of silence with no tags, so the tests for missing tags have a real audio
  // file to read.
  ASSERT_TRUE(fixtures::run("sox -n -r 8000 -c 1 '" + song + "' trim 0 1 2>/dev/null"));
  auto playlist = std::make_shared<Playlist>();
  app.manage(playlist);
  // Makes the entry the whole queue and the current one, at index 0, before asking. The steps
  // below build on each other, since files written beside the song stay there.
  auto current = [&](Entry e) {
    playlist->replace({std::move(e)}, 0);
    return current_lyrics(app, settings);
  };

  // Nothing has been put in the playlist yet, which is a status and not an error.
  auto none = current_lyrics(app, settings);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->status, "empty");
  EXPECT_EQ(current({"https://youtu.be/abcdefghijk", "Clip", 3, EntrySource::Youtube})->status, "youtube");
  EXPECT_EQ(current({"http://radio.invalid/x", "Radio", 0, EntrySource::Stream})->status, "not-found");
  // An empty id, an id with a hyphen and an album are not track ids. They give "not-found" under
  // the entry's own title, before any SpotifyTrackLookup is provided.
  for (const char* bad : {"spotify:track:", "spotify:track:ab-c", "spotify:album:abc"}) {
    auto s = current({bad, "Sp", 3, EntrySource::Spotify});
    EXPECT_EQ(s->status, "not-found") << bad;
    EXPECT_EQ(s->title, "Sp");
  }
  // The id picks the outcome: "fails" gives an error, "noalbum" a blank album, and other ids a
  // full track.
  app.provide(SpotifyTrackLookup{.fetch = [](App&, const std::string& id) -> Result<SpotifyTrack> {
    if (id == "fails") return fail("Spotify nie podał danych utworu");
    return SpotifyTrack{"Song", "First, Second", id == "noalbum" ? "  " : "Album", 215.4};
  }});
  // The error of the track lookup is passed on word for word. A blank album, in the next case,
  // counts as a missing tag.
  EXPECT_EQ(current({"spotify:track:fails", "Sp", 3, EntrySource::Spotify}).error(), "Spotify nie podał danych utworu");
  auto missing = current({"spotify:track:noalbum", "Sp", 3, EntrySource::Spotify});
  EXPECT_EQ(missing->status, "missing-tags");
  EXPECT_EQ(missing->artist, "First, Second");
  reply(404, "");
  // Drops whatever was recorded so far, so that the count below belongs to this entry alone.
  server.take_requests();
  EXPECT_EQ(current({"spotify:track:abc123", "Sp", 3, EntrySource::Spotify})->status, "not-found");
  auto asked = server.take_requests();
  ASSERT_EQ(asked.size(), 1u);
  // Only the first of several artists is sent: "First, Second" is asked for as "First", while the
  // sheet above keeps both names.
  EXPECT_NE(asked[0].find("artist_name=First&"), std::string::npos) << asked[0];

  // A local file without tags: nothing beside it gives "missing-tags" with no request; an .srt
  // beside it is read; an .lrc comes first, even when it yields nothing.
  Entry local_entry{song, "song", 1, EntrySource::Local};
  EXPECT_EQ(current(local_entry)->status, "missing-tags");
  std::ofstream(home.file("song.srt")) << "1\n00:00:00,500 --> 00:00:01,000\nsub\n";
  auto srt = current(local_entry);
  EXPECT_EQ(srt->source, "file");
  EXPECT_TRUE(srt->synced);
  std::ofstream(home.file("song.lrc")) << "";
  EXPECT_EQ(current(local_entry)->status, "missing-tags") << "an empty lrc is read and no further file is tried";
  // The .srt still lies beside the song, so passing over the .lrc shows as its lines coming back.
  // 3u << 20 bytes is 3 MiB.
  std::ofstream(home.file("song.lrc"), std::ios::trunc) << std::string(3u << 20, 'x');
  EXPECT_EQ(current(local_entry)->source, "file") << "a file over 2 MiB is passed over";
  // The byte E9 alone is not valid UTF-8. Had the file been read, its line would have no time and
  // the sheet would not be synced.
  std::ofstream(home.file("song.lrc"), std::ios::trunc) << "caf\xe9\n";
  EXPECT_TRUE(current(local_entry)->synced) << "a file that is not UTF-8 is passed over";
  EXPECT_TRUE(server.take_requests().empty());
  // Only the last extension of the file name is replaced. A dot in a folder name or at the start
  // of the name begins no extension, so ".hidden" gets the new one appended.
  EXPECT_EQ(sibling_path("/a/b.c/song", "lrc"), "/a/b.c/song.lrc");
  EXPECT_EQ(sibling_path("/a/.hidden", "lrc"), "/a/.hidden.lrc");
  EXPECT_EQ(sibling_path("/a/x.tar.flac", "srt"), "/a/x.tar.srt");
}

// The lyrics item of a file's tags among the other sources, through the current entry: synced
// tag lyrics come first; a synced file beside the track beats unsynced tag lyrics; unsynced tag
// lyrics are the fallback of the service (which the file's unsynced text is not) and are answered
// without a request when the tags do not name the album.
TEST_F(LyricsLookup, EmbeddedLyricsAmongTheSources) {
  const std::string song = home.file("tagged.flac");
  const std::string beside = home.file("tagged.lrc");
  auto playlist = std::make_shared<Playlist>();
  app.manage(playlist);
  const char* kTagSynced = "[ar:Someone]\n[00:01.00]tag one\n[00:02.00]tag two\n";
  const char* kTagPlain = "tag words\n\nmore tag words\n";
  const char* kTagEmpty = "[ar:Someone]\n[ti:Nothing]\n";  // metadata only: no line
  const char* kFileSynced = "[00:01.50]file one\n";
  const char* kFilePlain = "file words\n";
  // A row sets the tag, the file and the service, then names the winner. Take "unsynced tag when
  // the service has none": neither local text has times, so the service is asked once, answers
  // 404, and the tag's words win over the file's.
  struct Case {
    const char* name;
    const char* tag;   // the LYRICS item, or none
    const char* file;  // the .lrc beside the track, or none
    const char* album;
    bool service_has_lyrics;  // else it answers 404
    const char* source;
    bool synced;
    const char* first_line;
    // Zero shows that the choice was made without asking the service.
    std::size_t requests;
  } cases[] = {
      {"synced tag over a synced file", kTagSynced, kFileSynced, "Album", true, "embedded", true, "tag one", 0},
      {"synced tag, no album", kTagSynced, nullptr, "", true, "embedded", true, "tag one", 0},
      {"synced file over an unsynced tag", kTagPlain, kFileSynced, "Album", true, "file", true, "file one", 0},
      {"unsynced tag: the service's lyrics", kTagPlain, nullptr, "Album", true, "lrclib", true, "service one", 1},
      {"unsynced tag when the service has none", kTagPlain, kFilePlain, "Album", false, "embedded", false,
       "tag words", 1},
      {"unsynced tag, no album: no request", kTagPlain, kFilePlain, "", true, "embedded", false, "tag words", 0},
      {"a tag that yields no line: the file", kTagEmpty, kFilePlain, "", true, "file", false, "file words", 0},
      {"no tag, unsynced file when the service has none", nullptr, kFilePlain, "Album", false, "file", false,
       "file words", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string metadata = " -metadata artist=' Artist ' -metadata title=Title -metadata album=" +
                           fixtures::shell_word(c.album);
    if (c.tag) metadata += " -metadata LYRICS=" + fixtures::shell_word(c.tag);
    // -y lets ffmpeg overwrite the track of the previous case, so the file holds this case's tags
    // alone.
    ASSERT_TRUE(fixtures::run("ffmpeg -v error -f lavfi -i sine=d=1" + metadata + " -y " + fixtures::shell_word(song)));
    // A case without a file must not find the one left by an earlier case.
    std::filesystem::remove(beside);
    if (c.file) std::ofstream(beside) << c.file;
    std::filesystem::remove_all(home.path() / "app.nuvra.player" / "lyrics");  // no answer of an earlier case
    if (c.service_has_lyrics)
      reply(200, R"({"instrumental":false,"plainLyrics":"service words","syncedLyrics":"[00:01.00]service one"})");
    else
      reply(404, "");
    server.take_requests();

    // The duration in the request comes from this entry: 215.4 is sent as 215, although the audio
    // lasts one second.
    playlist->replace({Entry{song, "tagged", 215.4, EntrySource::Local}}, 0);
    auto sheet = current_lyrics(app, settings);
    ASSERT_TRUE(sheet.ok()) << sheet.error();
    EXPECT_EQ(sheet->status, "ok");
    EXPECT_EQ(sheet->source, c.source);
    EXPECT_EQ(sheet->synced, c.synced);
    ASSERT_FALSE(sheet->lines.empty());
    EXPECT_EQ(sheet->lines.front().text, c.first_line);
    EXPECT_EQ(sheet->track_key, song);
    EXPECT_EQ(sheet->artist, "Artist") << "the tags' artist, trimmed";
    EXPECT_EQ(sheet->title, "Title");
    auto requests = server.take_requests();
    EXPECT_EQ(requests.size(), c.requests);
    if (!requests.empty()) {
      EXPECT_EQ(requests[0], "/api/get?track_name=Title&artist_name=Artist&album_name=Album&duration=215");
    }
  }
}

}  // namespace
}  // namespace nuvra::lyrics
