#pragma once
// Per-user folders (XDG): roaming data = $XDG_DATA_HOME/<identifier>, local data (caches) =
// $XDG_CACHE_HOME/<identifier>, logs = $XDG_STATE_HOME/<identifier>/logs, configuration =
// $XDG_CONFIG_HOME/<identifier>.
#include <optional>
#include <string>

namespace nuvra::paths {

// The application identifier; it names the folders and never changes between versions.
inline constexpr const char* kIdentifier = "app.nuvra.player";

std::optional<std::string> roaming_dir();  // none when HOME and XDG_DATA_HOME are both unset
std::optional<std::string> local_dir();
std::optional<std::string> log_dir();
std::optional<std::string> config_dir();

}  // namespace nuvra::paths
