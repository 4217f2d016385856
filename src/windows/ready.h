#pragma once
// Which pages have reported that they are mounted, and the bounded wait for one of them.
#include <string>

#include "app/core/app.h"

namespace nuvra {

// Notes the report of `main` or an auxiliary window's page; other labels are ignored.
void mark_window_ready(App& app, const std::string& label);
// Blocks (never on the main thread) until the page reported or the Dock's wait has passed.
bool wait_window_ready(App& app, const std::string& label);

}  // namespace nuvra
