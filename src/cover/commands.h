#pragma once
#include "app/core/command.h"

namespace nuvra {

// cover {path}: the data URL of the file's cover picture, or null.
void register_cover_commands(CommandTable& table);

}  // namespace nuvra
