#pragma once
#include "app/core/install.h"

namespace nuvra {

// Runs every feature's installer in the order of start-up; the first failure stops start-up.
Result<void> install_features(App& app, CommandTable& commands);

}  // namespace nuvra
