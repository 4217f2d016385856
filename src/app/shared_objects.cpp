/*
 * Puts the program's shared objects into the App, from which command handlers later fetch them by
 * type. Creating the engine is the one step whose failure is checked here, and it ends the
 * registration early.
 */
#include "app/shared_objects.h"

#include "audio/engine/engine.h"
#include "deconstruct/deconstruct.h"
#include "handoff/handoff.h"
#include "library/library.h"
#include "lyrics/lyrics.h"
#include "playlist/playlist.h"
#include "settings/settings.h"
#include "skins/skins.h"
#include "spotify/player_url.h"
#include "spotify/spotify.h"
#include "windows/dock.h"
#include "youtube/youtube.h"
#include "youtube_player/player_url.h"
#include "youtube_web/watch.h"

namespace nuvra {

Result<void> register_shared_objects(App& app) {
  app.manage(std::make_shared<Deconstruct>());
  auto engine = audio::Engine::create();
  // On failure Deconstruct is already registered, while the engine and everything after it are
  // not. The caller gets the engine's error and must not go on with this partial set.
  if (!engine) return engine.take_error();
  app.manage(std::move(engine).value());
  app.manage(std::make_shared<Playlist>());
  app.manage(std::make_shared<Handoff>());
  app.manage(std::make_shared<Settings>());
  app.manage(std::make_shared<Dock>());
  app.manage(std::make_shared<Library>());
  app.manage(std::make_shared<Lyrics>());
  app.manage(std::make_shared<Youtube>());
  app.manage(std::make_shared<Spotify>());
  app.manage(std::make_shared<spotify::PlayerUrl>());
  app.manage(std::make_shared<youtube_web::Watch>());
  app.manage(std::make_shared<Skins>());
  app.manage(std::make_shared<youtube_player::PlayerUrl>());
  return {};
}

}  // namespace nuvra
