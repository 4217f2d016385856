#pragma once
#include <string>
#include <vector>

#include "app/core/app.h"
#include "common/result.h"

namespace nuvra {
// Runs once on the main thread after the main window exists.
Result<void> setup(App& app, const std::vector<std::string>& argv, const std::string& cwd);
// The exit request: saves once (through the state feature's hook).
void on_exit_request(App& app);
}  // namespace nuvra
