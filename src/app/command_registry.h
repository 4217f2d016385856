/*
 * One call fills a CommandTable with the handlers of the features.
 */
#pragma once
#include "app/core/command.h"

namespace nuvra {
void register_all_commands(CommandTable& table);
}
