/*
 * Adds the catalogue commands to the installer's table and reports success.
 */
#include "sources/install.h"

#include "sources/commands.h"

namespace nuvra {

Result<void> install_sources(Install& in) {
  register_sources_commands(in.commands);
  return {};
}

}  // namespace nuvra
