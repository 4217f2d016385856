#pragma once
#include "app/core/app.h"
#include "common/result.h"

namespace nuvra {
// Creates and registers the shared state objects in their fixed order; a failure is fatal.
Result<void> register_shared_objects(App& app);
}
