/*
 * Walks the add-ons folder and collects the content of each visual pack that passes its checks;
 * one bad pack does not stop the others.
 */
#include "plugins/visual_packs.h"

#include <filesystem>

#include "platform/log.h"
#include "plugins/installed.h"
#include "plugins/plugin_id.h"

namespace nuvra::plugins {

Json list_visual_packs() {
  Json out = Json::array();
  auto dir = plugins_dir();
  if (!dir) return out;
  std::error_code ec;
  std::filesystem::directory_iterator it(*dir, ec), end;
  if (ec) return out;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (!valid_plugin_id(name)) continue;
    const std::string folder = it->path().string();
    auto manifest = read_manifest(folder);
    // The manifest is read ahead of the full check because the kind decides whether a failure is
    // logged. A folder whose manifest cannot be read is passed over silently.
    if (!manifest || manifest->kind == PluginKind::Program) continue;
    auto valid = load_plugin(folder, name);
    // Joins the errors of both checks into one Result, so a single log line serves either.
    Result<Json> pack = valid ? read_visuals(folder, *manifest) : Result<Json>(valid.take_error());
    if (!pack) {
      log::warn(kLog, "pakiet wizualizacji " + name + " jest niezgodny: " + pack.error());
      continue;
    }
    out.push_back(std::move(*pack));
  }
  return out;
}

}  // namespace nuvra::plugins
