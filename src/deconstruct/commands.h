#pragma once
#include "app/core/command.h"

namespace nuvra {

// The command `deconstruct`.
void register_deconstruct_commands(CommandTable& table);

}  // namespace nuvra
