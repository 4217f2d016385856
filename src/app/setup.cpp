#include "app/setup.h"

#include <filesystem>

#include "app/deep_links.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "state/restore.h"
#include "state/state_store.h"
#include "state/watchdog.h"

namespace nuvra {

Result<void> setup(App& app, const std::vector<std::string>& argv, const std::string& cwd) {
  App* handle = &app;
  app.listen("deep-link://new-url", [handle](const Json& payload) { on_deep_link_event(*handle, payload.dump()); });

  // The state file: settings, equaliser, skin, queue, library, windows; then the engine's switches.
  restore_from_state_file(app);

  // Links given at launch go to their installers.
  if (auto link = launch_link(argv)) dispatch_deep_links(app, {*link});

  purge_hung_visual(app);
  start_screen_watchdog(app);

  // Files from the command line (a link of our scheme is no file: add_paths would drop it too).
  std::vector<std::string> files = files_from_arguments(argv, cwd);
  app.port<PathAdding>().add(app, files);

  // An obsolete file of earlier versions.
  if (auto dir = paths::roaming_dir()) {
    std::filesystem::path old = std::filesystem::path(*dir) / "spotify.json";
    std::error_code ec;
    if (std::filesystem::remove(old, ec)) {
      log::info("nuvra_lib", "usunięto nieużywany plik " + old.string());
    } else if (ec && ec != std::errc::no_such_file_or_directory) {
      log::warn("nuvra_lib", "nie mogę usunąć " + old.string() + ": " + ec.message());
    }
  }
  return {};
}

void on_exit_request(App& app) {
  // The watchdog holds the App, which goes away once the loop has ended.
  stop_screen_watchdog(app);
  save_before_exit(app);
}

}  // namespace nuvra
