#include "skins/install.h"

#include <memory>

#include "skins/skins.h"
#include "state/state_store.h"

namespace nuvra {

StatePart skins_state_part(App& app) {
  StatePart part;
  part.save = [&app](Persisted& p) {
    if (Skins* skins = app.try_state<Skins>()) p.skin = skins->active_id();
  };
  // No stored skin: the active one stays.
  part.restore = [&app](const Persisted& p) {
    Skins* skins = app.try_state<Skins>();
    if (skins && p.skin) skins->set_active_skin_id(*p.skin);
  };
  return part;
}

// When skins are built: `skin_list` answers an abnormal end with an empty list
// ({.on_abort = [](App&) { return Json::array(); }}), and this installer provides the ports
// SkinEffects (windows/window_hooks.h) and SkinLinks (app/deep_links.h).
Result<void> install_skins(Install& in) {
  in.app.manage(std::make_shared<Skins>());
  add_state_part(in.app, skins_state_part(in.app));
  return {};
}

}  // namespace nuvra
