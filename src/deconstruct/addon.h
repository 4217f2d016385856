#pragma once
// The installed separation add-on "deconstruct" as the stem feature uses it.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"

namespace nuvra {
class App;
}

namespace nuvra::deconstruct {

inline constexpr const char* kAddonId = "deconstruct";

struct SeparationAddon {
  std::string version;
  std::filesystem::path executable;  // the add-on's program, an existing regular file
  // Held while the program runs: no removal or update of the add-on moves its folder meanwhile.
  std::shared_ptr<void> running;
};

// The installed program add-on "deconstruct"; with `hold` the look-up already keeps its folder.
std::optional<SeparationAddon> installed_plugin(App& app, bool hold = false);

// Deletes the add-on's folder (a missing one is no error) and tells the windows.
Result<void> remove_separation_addon(App& app);

}  // namespace nuvra::deconstruct
