/*
 * Hooks the cover command into the program's command table; always succeeds.
 */
#include "cover/install.h"

#include "cover/commands.h"

namespace nuvra {

Result<void> install_cover(Install& in) {
  register_cover_commands(in.commands);
  return {};
}

}  // namespace nuvra
