#include "app/installers.h"

#include "audio/install.h"
#include "clip/install.h"
#include "cover/install.h"
#include "deconstruct/install.h"
#include "handoff/install.h"
#include "library/install.h"
#include "lyrics/install.h"
#include "playlist/install.h"
#include "plugins/install.h"
#include "settings/install.h"
#include "skins/install.h"
#include "sources/install.h"
#include "spotify/install.h"
#include "state/install.h"
#include "tags/install.h"
#include "windows/install.h"
#include "youtube/install.h"
#include "youtube_player/install.h"
#include "youtube_web/install.h"

namespace nuvra {
namespace {

// The state file comes first: every later installer adds its part to it. Then the shared objects
// in their fixed order (deconstruct, the engine, the queue, the handoff, the settings, the window
// group, the library, lyrics, the two accounts with their pages, the skins), then the features
// that only add commands and ports. A new feature adds one line here.
constexpr Installer kInstallers[] = {
    install_state,
    install_deconstruct,
    install_audio,
    install_playlist,
    install_handoff,
    install_settings,
    install_windows,
    install_library,
    install_lyrics,
    install_youtube,
    install_spotify,
    install_youtube_web,
    install_skins,
    install_plugins,
    install_youtube_player,
    install_tags,
    install_cover,
    install_clip,
    install_sources,
};

}  // namespace

Result<void> install_features(App& app, CommandTable& commands) {
  Install in{app, commands};
  for (Installer install : kInstallers)
    if (auto r = install(in); !r) return r;
  return {};
}

}  // namespace nuvra
