/*
 * Builds each folder path from the environment anew at every call; only strings are formed here,
 * so creating the folder is left to whoever uses the path.
 */
#include "platform/paths.h"

#include <cstdlib>

namespace nuvra::paths {
namespace {
std::optional<std::string> xdg(const char* var, const char* fallback_under_home) {
  const char* v = std::getenv(var);
  std::string base;
  // An unset, empty or relative value falls back to HOME: with HOME "/home/u", the cache folder is
  // "/home/u/.cache/app.nuvra.player".
  if (v && *v == '/') {
    base = v;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return std::nullopt;
    base = std::string(home) + "/" + fallback_under_home;
  }
  return base + "/" + kIdentifier;
}
}  // namespace

std::optional<std::string> roaming_dir() { return xdg("XDG_DATA_HOME", ".local/share"); }
std::optional<std::string> local_dir() { return xdg("XDG_CACHE_HOME", ".cache"); }
std::optional<std::string> config_dir() { return xdg("XDG_CONFIG_HOME", ".config"); }
std::optional<std::string> log_dir() {
  auto d = xdg("XDG_STATE_HOME", ".local/state");
  if (!d) return d;
  return *d + "/logs";
}

}  // namespace nuvra::paths
