#pragma once
#include "app/core/command.h"

namespace nuvra {

// The window commands: toggles, shows and hides of the auxiliary windows, their visibility, the
// options tab, the ready reports, the drag reports and the list of hung visualisations.
void register_windows_commands(CommandTable& table);

}  // namespace nuvra
