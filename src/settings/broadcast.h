#pragma once
// An event to every window whose failure is logged with the caller's own Polish wording (a
// sentence ending in ": ") and never reaches the caller.
#include <string>

#include "common/json.h"

namespace nuvra {

class App;

void broadcast(App& app, const std::string& event, const Json& payload,
               const std::string& warning_prefix);

}  // namespace nuvra
