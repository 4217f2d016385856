#pragma once
#include "app/core/command.h"

namespace nuvra {

// `quit`, `eq_save` and `screen_heartbeat`.
void register_state_commands(CommandTable& table);

}  // namespace nuvra
