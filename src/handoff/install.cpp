/*
 * Registers one shared Handoff with default sources, then the commands that look it up.
 */
#include "handoff/install.h"

#include <memory>

#include "handoff/commands.h"
#include "handoff/handoff.h"

namespace nuvra {

Result<void> install_handoff(Install& in) {
  in.app.manage(std::make_shared<Handoff>());
  register_handoff_commands(in.commands);
  return {};
}

}  // namespace nuvra
