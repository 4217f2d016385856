#include "settings/broadcast.h"

#include "app/core/app.h"
#include "platform/log.h"

namespace nuvra {

void broadcast(App& app, const std::string& event, const Json& payload,
               const std::string& warning_prefix) {
  try {
    // The framework needs text; a payload that cannot become JSON text is the one way to fail.
    (void)payload.dump(-1, ' ', false, Json::error_handler_t::strict);
  } catch (const std::exception& e) {
    log::warn("nuvra_lib::state", warning_prefix + e.what());
    return;
  }
  app.emit(event, payload);
}

}  // namespace nuvra
