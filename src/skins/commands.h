#pragma once
#include "app/core/command.h"

namespace nuvra {

// skin_list, skin_active, skin_set, skin_install, skin_remove and skin_folder.
void register_skins_commands(CommandTable& table);

}  // namespace nuvra
