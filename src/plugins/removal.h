#pragma once
// Removing an installed add-on of either kind: its folder goes with everything in it and the
// windows hear `plugins:changed`.
#include <string>

#include "app/core/app.h"
#include "common/result.h"

namespace nuvra::plugins {

// Errors: "nieprawidłowy dodatek" (bad id), "nie mogę przygotować katalogu dodatków" (no data
// folder), "nie mogę usunąć dodatku: {}" (the deletion failed, or the add-on's program runs; then
// nothing is broadcast). An id that is not installed is removed successfully.
Result<void> remove_plugin(App& app, const std::string& id);

}  // namespace nuvra::plugins
