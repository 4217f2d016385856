#include "plugins/install.h"

#include <memory>

#include "app/deep_links.h"
#include "deconstruct/request.h"
#include "plugins/commands.h"
#include "plugins/installer.h"
#include "plugins/plugins.h"

namespace nuvra {

// Leftovers of an install that the previous run did not finish are cleared before any link can
// start a new one. Add-on links of a batch go to the installer's thread; the stem feature hears
// when its separation add-on has arrived.
Result<void> install_plugins(Install& in) {
  plugins::clean_install_leftovers();
  in.app.manage(std::make_shared<plugins::Plugins>());
  in.app.provide(PluginLinks{.spawn_installer = [](App& app, std::vector<std::string> links) {
    plugins::spawn_plugin_installer(app, std::move(links), [](App& a, const plugins::InstalledPlugin& p) {
      if (p.manifest.id == "deconstruct") deconstruct::deconstruct_installed(a);
    });
  }});
  register_plugins_commands(in.commands);
  return {};
}

}  // namespace nuvra
