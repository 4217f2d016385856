#pragma once
#include "app/core/command.h"

namespace nuvra {

// youtube_watch {video} and youtube_web_hole {x, y, width, height}.
void register_youtube_web_commands(CommandTable& table);

}  // namespace nuvra
