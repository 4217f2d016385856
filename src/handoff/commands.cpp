/*
 * Binds the two handoff commands to the shared Handoff object: each handler looks it up per call,
 * answers with the lookup error if there is one, and otherwise starts or stops serving.
 */
#include "handoff/commands.h"

#include "handoff/handoff.h"

namespace nuvra {

void register_handoff_commands(CommandTable& table) {
  table.add("handoff_start", [](Call& c) -> Answer {
    auto handoff = c.shared<Handoff>("handoff");
    if (!handoff) return handoff.take_error();
    auto offer = (*handoff)->start(c.app);
    if (!offer) return offer.take_error();
    return to_json(*offer);
  });
  table.add("handoff_stop", [](Call& c) -> Answer {
    auto handoff = c.shared<Handoff>("handoff");
    if (!handoff) return handoff.take_error();
    (*handoff)->stop();
    return Json(nullptr);
  });
}

}  // namespace nuvra
