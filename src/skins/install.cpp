#include "skins/install.h"

#include <memory>

#include "app/deep_links.h"
#include "skins/commands.h"
#include "skins/skin_catalogue.h"
#include "skins/skin_install.h"
#include "skins/skin_link.h"
#include "skins/skins.h"
#include "state/state_store.h"

namespace nuvra {

StatePart skins_state_part(App& app) {
  StatePart part;
  part.save = [&app](Persisted& p) {
    if (Skins* skins = app.try_state<Skins>()) p.skin = skins->active_id();
  };
  // No stored skin: the active one stays and nothing is broadcast (the windows ask themselves).
  part.restore = [&app](const Persisted& p) {
    if (app.try_state<Skins>()) skins::restore_skin(app, p.skin);
  };
  return part;
}

// Window effects: this platform's skins carry none, so the windows' SkinEffects port keeps its
// no-op. Skin links of a batch go to the link installer's thread; what an install of the last run
// left half-way is cleared before any of them can start.
Result<void> install_skins(Install& in) {
  skins::clean_skin_install_leftovers();
  in.app.manage(std::make_shared<Skins>());
  in.app.provide(SkinLinks{.spawn_installer = [](App& app, std::vector<std::string> links) {
    skins::spawn_skin_installer(app, std::move(links));
  }});
  register_skins_commands(in.commands);
  add_state_part(in.app, skins_state_part(in.app));
  return {};
}

}  // namespace nuvra
