/*
 * Deletes an add-on's folder while holding the change of its id, when the app has a Plugins state,
 * and then announces it.
 */
#include "plugins/removal.h"

#include <filesystem>
#include <optional>

#include "plugins/installed.h"
#include "plugins/plugin_id.h"
#include "plugins/plugins.h"

namespace nuvra::plugins {

Result<void> remove_plugin(App& app, const std::string& id) {
  // The id becomes a path component below, so this check must come first: it rules out "/", ".."
  // and an empty name, which would point at the whole add-ons folder.
  if (!valid_plugin_id(id)) return fail("nieprawidłowy dodatek");
  auto dir = plugins_dir();
  if (!dir) return fail("nie mogę przygotować katalogu dodatków");
  std::optional<Plugins::Change> change;
  if (Plugins* plugins = app.try_state<Plugins>()) {
    change.emplace(plugins->change(id));
    if (change->program_running()) return fail("nie mogę usunąć dodatku: program dodatku właśnie pracuje");
  }
  std::error_code ec;
  std::filesystem::remove_all(*dir + "/" + id, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return fail("nie mogę usunąć dodatku: " + ec.message());
  // Gives the id back before the event goes out, so a listener that starts another change of it
  // need not wait for this one.
  change.reset();
  app.emit("plugins:changed", nullptr);
  return {};
}

}  // namespace nuvra::plugins
