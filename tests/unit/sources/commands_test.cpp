// The two commands as the windows call them, with the test build's host overrides pointing every
// service at a fake catalogue.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/core/app.h"
#include "app/core/command.h"
#include "common/json_writer.h"
#include "fake_catalogue.h"
#include "library/library.h"
#include "library/library_hooks.h"
#include "platform/fake/fake_framework.h"
#include "playlist/playlist.h"
#include "sources/commands.h"

namespace nuvra {
namespace {

// Each test starts its own server, so routes and logged requests need no clearing. Radio gets two
// hosts, told apart by the prefixes /a and /b, while audius and archive get one each. The
// certificate is passed on as well, since the client must accept a server whose certificate was
// made for this run.
class SourcesCommands : public ::testing::Test {
 protected:
  SourcesCommands() : app(fw) {
    playlist = std::make_shared<Playlist>();
    library = std::make_shared<Library>();
    app.manage(playlist);
    app.manage(library);
    register_sources_commands(table);
    const std::string o = server.origin();
    ::setenv("NUVRA_TEST_RADIO_HOSTS", (o + "/a," + o + "/b").c_str(), 1);
    ::setenv("NUVRA_TEST_AUDIUS_HOSTS", o.c_str(), 1);
    ::setenv("NUVRA_TEST_ARCHIVE_HOST", o.c_str(), 1);
    ::setenv("NUVRA_TEST_CA_FILE", server.cert().c_str(), 1);
  }
  // The variables belong to the whole process and would otherwise point later tests at a server
  // that has ended.
  ~SourcesCommands() override {
    for (const char* v : {"NUVRA_TEST_RADIO_HOSTS", "NUVRA_TEST_AUDIUS_HOSTS", "NUVRA_TEST_ARCHIVE_HOST", "NUVRA_TEST_CA_FILE"})
      ::unsetenv(v);
  }

  Answer call(const std::string& name, Json args) {
    const Handler* h = table.find(name);
    EXPECT_NE(h, nullptr);
    Call c(app, name, "library", std::move(args));
    return (*h)(c);
  }

  testing::FakeCatalogue server;
  platform::FakeFramework fw;
  App app;
  CommandTable table;
  std::shared_ptr<Playlist> playlist;
  std::shared_ptr<Library> library;
};

// /a has no route and answers 404, so the search goes on to /b. This shows that the command uses
// the list of hosts from the environment, in its order.
TEST_F(SourcesCommands, SearchAnswersItemsOrItsError) {
  server.set_routes({{"/b/json/stations/search",
                      {{"body", R"([{"stationuuid":"u1","name":"One","country":"Poland","codec":"MP3","bitrate":128,"url_resolved":"https://s/1"}])"}}}});
  // A null key is accepted like a missing one; radio does not need it.
  Answer a = call("source_search", {{"source", "radio"}, {"query", "cc:PL"}, {"key", nullptr}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(*write_json(a.value, JsonStyle::Compact),
            R"([{"id":"u1","title":"One","subtitle":"Poland · MP3 128 kb/s","url":"https://s/1#live","duration":0.0,"container":false}])");
  EXPECT_EQ(server.take_requests(),
            (std::vector<std::string>{"/a/json/stations/search?limit=60&hidebroken=true&order=clickcount&reverse=true&countrycode=PL",
                                      "/b/json/stations/search?limit=60&hidebroken=true&order=clickcount&reverse=true&countrycode=PL"}));
  // The missing key is found before any request is made, so jamendo needs no host override here.
  a = call("source_search", {{"source", "jamendo"}, {"query", ""}});
  EXPECT_EQ(a.error, "no-key");
  a = call("source_search", {{"source", "radio"}});
  EXPECT_FALSE(a.ok);
  // The error for a missing argument names it, and the test relies on that name only, not on the
  // wording.
  EXPECT_NE(a.error.find("query"), std::string::npos) << a.error;
}

TEST_F(SourcesCommands, LoadReplacesTheQueueUnderTheName) {
  server.set_routes({{"/metadata/item1", {{"body", R"({"files":[
      {"name":"02.mp3","format":"VBR MP3","title":"Two","track":"2","creator":"Band","length":"61.5"},
      {"name":"01.mp3","format":"VBR MP3","title":"One","track":"1","creator":"Band","length":"60"},
      {"name":"01.flac","format":"Flac","track":"1"}]})"}}},
                     {"/metadata/nothing", {{"body", "{}"}}}});
  Answer a = call("source_load", {{"source", "archive"}, {"id", "item1"}, {"key", nullptr}, {"name", "  Koncert  "}});
  ASSERT_TRUE(a.ok) << a.error;
  // The answer is the number of tracks queued. Of the three files the FLAC copy of track 1 is left
  // out, and the two MP3s are ordered by track number, although the reply lists track 2 first.
  EXPECT_EQ(a.value, 2);
  const PlaylistSnapshot q = playlist->snapshot();
  ASSERT_EQ(q.entries.size(), 2u);
  EXPECT_EQ(q.entries[0].title, "Band — One");
  EXPECT_EQ(q.entries[0].path, server.origin() + "/download/item1/01.mp3");
  EXPECT_EQ(q.entries[0].source, EntrySource::Stream);
  EXPECT_DOUBLE_EQ(q.entries[1].duration, 61.5);
  // The name is trimmed before it is given to the queue.
  EXPECT_EQ(q.name, "Koncert");

  a = call("source_load", {{"source", "archive"}, {"id", "nothing"}, {"name", nullptr}});
  EXPECT_EQ(a.error, "ta pozycja nie ma utworów do zagrania");
  EXPECT_EQ(playlist->snapshot().entries.size(), 2u);  // a failed load leaves the queue alone
  a = call("source_load", {{"source", "radio"}, {"id", "x"}});
  EXPECT_EQ(a.error, "nieznany serwis: radio");
  // An id of the wrong type is refused with an error that names the argument; the number is not
  // turned into text.
  a = call("source_load", {{"source", "archive"}, {"id", 5}});
  EXPECT_FALSE(a.ok);
  EXPECT_NE(a.error.find("id"), std::string::npos);
}

}  // namespace
}  // namespace nuvra
