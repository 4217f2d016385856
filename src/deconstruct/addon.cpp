#include "deconstruct/addon.h"

#include "app/core/app.h"
#include "plugins/installed.h"
#include "plugins/plugins.h"
#include "plugins/removal.h"

namespace nuvra::deconstruct {

std::optional<SeparationAddon> installed_plugin(App& app, bool hold) {
  std::shared_ptr<void> running;
  // Taken before the look-up, so the folder found is the one that stays while the program runs.
  if (hold)
    if (auto* p = app.try_state<plugins::Plugins>())
      running = std::make_shared<plugins::Plugins::Running>(p->run(kAddonId));
  auto plugin = plugins::installed_plugin(kAddonId);
  if (!plugin || !plugin->executable) return std::nullopt;
  return SeparationAddon{plugin->manifest.version, *plugin->executable, std::move(running)};
}

Result<void> remove_separation_addon(App& app) { return plugins::remove_plugin(app, kAddonId); }

}  // namespace nuvra::deconstruct
