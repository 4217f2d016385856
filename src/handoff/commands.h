#pragma once
#include "app/core/command.h"

namespace nuvra {

// handoff_start: the offer of the queue to a phone; handoff_stop: ends a running handoff.
void register_handoff_commands(CommandTable& table);

}  // namespace nuvra
