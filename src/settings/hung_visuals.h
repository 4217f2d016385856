#pragma once
// "hung-visuals.json": the visualisation kinds that once made the screen window stop answering.
// The list only grows. Its one writer is the screen watchdog.
#include <optional>
#include <string>
#include <vector>

namespace nuvra {

// The roaming data folder joined with "hung-visuals.json"; none when the folder is unknown.
std::optional<std::string> hung_visuals_path();
// The listed kinds in file order, duplicates kept; an empty list for every problem.
std::vector<std::string> read_hung_visuals();
// Adds the kind unless listed and rewrites the file; a failure is logged, never returned.
void record_hung_visual(const std::string& kind);

}  // namespace nuvra
