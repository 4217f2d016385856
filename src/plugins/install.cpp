#include "plugins/install.h"

#include <memory>

#include "plugins/commands.h"
#include "plugins/plugins.h"

namespace nuvra {

Result<void> install_plugins(Install& in) {
  in.app.manage(std::make_shared<plugins::Plugins>());
  register_plugins_commands(in.commands);
  return {};
}

}  // namespace nuvra
