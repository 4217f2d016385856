#pragma once
#include "app/core/command.h"

namespace nuvra {

// plugin_remove and visual_packs.
void register_plugins_commands(CommandTable& table);

}  // namespace nuvra
