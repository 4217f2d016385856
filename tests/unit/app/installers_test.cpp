/*
 * Installs the whole feature set once into an App on a fake framework, then inspects what the
 * installers left behind. The test reads three places that one install_features call fills: the
 * objects the App holds, the command table, and the hooks on the framework. Later checks only read
 * that result, except that the stored abort answers are called with the App. Lists of names drive
 * most checks, so a failure message says which object or command is missing.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/installers.h"
#include "audio/engine/engine.h"
#include "deconstruct/deconstruct.h"
#include "handoff/handoff.h"
#include "library/library.h"
#include "lyrics/lyrics.h"
#include "platform/fake/fake_framework.h"
#include "playlist/playlist.h"
#include "plugins/plugins.h"
#include "settings/settings.h"
#include "skins/skins.h"
#include "spotify/player_url.h"
#include "spotify/spotify.h"
#include "state/state_store.h"
#include "state/watchdog.h"
#include "windows/dock.h"
#include "youtube/youtube.h"
#include "youtube_player/player_url.h"
#include "youtube_web/watch.h"

using namespace nuvra;

TEST(Installers, EveryFeatureJoinsWithItsObjectsRowsAndStateParts) {
  platform::FakeFramework fw;
  App app(fw);
  CommandTable table;
  auto r = install_features(app, table);
  ASSERT_TRUE(r.ok()) << r.error();
  // The message after << is evaluated only when the check fails, so front() is not reached on an
  // empty list.
  EXPECT_TRUE(table.problems().empty()) << table.problems().front();

  struct Object {
    const char* name;
    bool registered;
  };
  // Each row asks the App once, while the array is built, and keeps just whether a pointer came
  // back. The lookups must therefore come after install_features. A missing object becomes false
  // in its own row and does not hide the others.
  const Object objects[] = {
      {"Deconstruct", app.try_state<Deconstruct>() != nullptr},
      {"Engine", app.try_state<audio::Engine>() != nullptr},
      {"Playlist", app.try_state<Playlist>() != nullptr},
      {"Handoff", app.try_state<Handoff>() != nullptr},
      {"Settings", app.try_state<Settings>() != nullptr},
      {"Dock", app.try_state<Dock>() != nullptr},
      {"Library", app.try_state<Library>() != nullptr},
      {"Lyrics", app.try_state<Lyrics>() != nullptr},
      {"Youtube", app.try_state<Youtube>() != nullptr},
      {"Spotify", app.try_state<Spotify>() != nullptr},
      {"spotify::PlayerUrl", app.try_state<spotify::PlayerUrl>() != nullptr},
      {"youtube_web::Watch", app.try_state<youtube_web::Watch>() != nullptr},
      {"Skins", app.try_state<Skins>() != nullptr},
      {"plugins::Plugins", app.try_state<plugins::Plugins>() != nullptr},
      {"youtube_player::PlayerUrl", app.try_state<youtube_player::PlayerUrl>() != nullptr},
      {"StateStore", app.try_state<StateStore>() != nullptr},
      {"ScreenWatch", app.try_state<ScreenWatch>() != nullptr},
  };
  for (const auto& o : objects) EXPECT_TRUE(o.registered) << o.name;

  // audio, queue, settings, windows, library, the two accounts, skins
  EXPECT_EQ(app.state<StateStore>().parts.size(), 8u);
  // A hook left unset would mean that no installer listens for window events or page loads,
  // although all the objects above exist.
  EXPECT_TRUE(fw.on_window_event != nullptr);
  EXPECT_TRUE(fw.on_page_load != nullptr);

  // One command of each installer that adds rows (the full list grows with every feature).
  for (const char* name : {"quit", "audio_load", "playlist_add", "handoff_start",
                           "settings_snapshot", "window_ready", "library_view", "tags_read", "cover",
                           "source_search", "visual_packs", "youtube_status", "youtube_adopt", "spotify_status",
                           "spotify_token"})
    EXPECT_NE(table.find(name), nullptr) << name;

  // The pool commands whose abnormal end has a fixed answer say so in their rows.
  struct Abort {
    const char* command;
    Json answer;
  };
  const Abort aborts[] = {
      {"tags_read", Json{{"artist", ""}, {"title", ""}, {"album", ""},
                         {"year", ""}, {"genre", ""}, {"track", ""}}},
      {"cover", Json(nullptr)},
      {"playlist_add", Json{{"entries", Json::array()}, {"current", nullptr}, {"name", nullptr}}},
  };
  // Finding the row and its on_abort are ASSERTs because the next line uses them: a null row or an
  // empty function must end the test before it is called. The answer itself is an EXPECT, so a
  // wrong one does not stop the rest. For cover the expected answer is a JSON null, which differs
  // from having no on_abort.
  for (const auto& a : aborts) {
    const RowOptions* row = table.options(a.command);
    ASSERT_NE(row, nullptr) << a.command;
    ASSERT_TRUE(row->on_abort) << a.command;
    EXPECT_EQ(row->on_abort(app), a.answer) << a.command;
  }
  // And those whose abnormal end is an error say how it begins.
  const std::pair<const char*, const char*> prefixes[] = {
      {"source_search", "szukanie zostało przerwane: "},
      {"source_load", "pobieranie zostało przerwane: "},
      {"spotify_token", "odnawianie tokenu zostało przerwane: "},
      {"spotify_search", "wyszukiwanie zostało przerwane: "},
  };
  // These prefixes end in a colon and a space, so that a reason can be put directly behind them.
  // The comparison includes that ending.
  for (const auto& [command, prefix] : prefixes) {
    const RowOptions* row = table.options(command);
    ASSERT_NE(row, nullptr) << command;
    EXPECT_EQ(row->abort_prefix, prefix) << command;
  }
}
