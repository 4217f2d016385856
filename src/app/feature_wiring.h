#pragma once
#include "app/core/app.h"

namespace nuvra {
// Connects the features' hooks once every shared object is registered and before any window
// exists: the state save, the file prober, the library's upward calls and the window hooks.
void wire_features(App& app);
}  // namespace nuvra
