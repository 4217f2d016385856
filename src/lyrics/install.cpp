/*
 * Creates the shared lyrics state and registers the command that works with it.
 */
#include "lyrics/install.h"

#include <memory>

#include "lyrics/commands.h"
#include "lyrics/lyrics.h"

namespace nuvra {

Result<void> install_lyrics(Install& in) {
  in.app.manage(std::make_shared<Lyrics>());
  register_lyrics_commands(in.commands);
  return {};
}

}  // namespace nuvra
