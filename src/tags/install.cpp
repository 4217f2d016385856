/*
 * Registers the tag commands and provides the callback that starts the caption fix when called.
 */
#include "tags/install.h"

#include "library/library_hooks.h"
#include "tags/commands.h"
#include "tags/write_tags.h"

namespace nuvra {

Result<void> install_tags(Install& in) {
  register_tags_commands(in.commands);
  in.app.provide(CaptionFixing{[](App& app) { spawn_caption_fix(app); }});
  return {};
}

}  // namespace nuvra
