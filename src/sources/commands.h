#pragma once
#include "app/core/command.h"

namespace nuvra {

// source_search and source_load.
void register_sources_commands(CommandTable& table);

}  // namespace nuvra
