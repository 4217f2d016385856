#include "app/command_registry.h"

#include "audio/commands.h"
#include "cover/commands.h"
#include "handoff/commands.h"
#include "library/commands.h"
#include "playlist/commands.h"
#include "settings/commands.h"
#include "sources/commands.h"
#include "state/commands.h"
#include "tags/commands.h"
#include "windows/commands.h"

namespace nuvra {

// Each feature hands its handlers to the table here; a command without a handler answers that it
// is not available yet.
void register_all_commands(CommandTable& table) {
  (void)table;
  register_audio_commands(table);
  register_cover_commands(table);
  register_handoff_commands(table);
  register_library_commands(table);
  register_playlist_commands(table);
  register_settings_commands(table);
  register_sources_commands(table);
  register_state_commands(table);
  register_tags_commands(table);
  register_windows_commands(table);
}

}  // namespace nuvra
