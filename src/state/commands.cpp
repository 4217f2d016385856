#include "state/commands.h"

#include "state/state_store.h"
#include "state/watchdog.h"

namespace nuvra {

void register_state_commands(CommandTable& t) {
  t.add("quit", [](Call& c) -> Answer {
    save_before_exit(c.app);
    c.app.fw().exit(0);
    return Json();
  });
  t.add("eq_save", [](Call& c) -> Answer {
    request_save(c.app);
    return Json();
  });
  t.add("screen_heartbeat", [](Call& c) -> Answer {
    auto watch = c.shared<ScreenWatch>("watch");
    if (!watch) return watch.take_error();
    // The preset on screen, when the page names one; anything else counts as none.
    auto shown = c.opt<std::string>("shown");
    (**watch).heartbeat(shown && *shown ? **shown : std::string());
    return Json();
  });
}

}  // namespace nuvra
