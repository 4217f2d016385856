/*
 * Downloads, verifies, unpacks and swaps in add-ons, and repairs what an interrupted run left.
 * install_plugin verifies the package bytes in memory before it touches the disk, unpacks them
 * into a ".new-" staging folder, validates that, and lets swap_in rename it into place. The links
 * of a batch pass through it one after another on their own thread. clean_install_leftovers relies
 * on the folder names built here and must finish before installs begin, since it would remove a
 * staging folder in use.
 */
#include "plugins/installer.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/tasks.h"
#include "plugins/catalogue.h"
#include "plugins/package.h"
#include "plugins/package_check.h"
#include "plugins/plugin_id.h"
#include "plugins/plugin_link.h"
#include "plugins/plugins.h"
#include "plugins/signing_key.h"
#include "unpack/checksum.h"
#include "unpack/staging.h"

namespace nuvra::plugins {
namespace fs = std::filesystem;
namespace {

std::string random_suffix() {
  // sodium_init answers 1 when it has already run, so a negative value is the failure.
  if (sodium_init() < 0) std::abort();
  // Eight digits and the terminator; %08x pads with zeros (0x2a gives "0000002a"), and the
  // clean-up counts on that fixed width.
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(randombytes_random()));
  return hex;
}

bool exists(const std::string& path) {
  struct stat st{};
  // lstat does not follow links, so a dangling link also counts as taken.
  return ::lstat(path.c_str(), &st) == 0;
}

// The swap of the validated folder with the installed copy. One exchange of the two names where
// the file system offers it (the installed copy is never missing, not even for a moment);
// elsewhere the copy is renamed aside, the new one into place, and the aside copy back when that
// fails. The staging object removes what ends up under its name (the previous copy).
Result<void> swap_in(unpack::StagingFolder& staged, const std::string& dir, const std::string& id) {
  const std::string final_path = dir + "/" + id;
  // Flushed before the rename, so that a crash after the swap does not leave the final name on
  // data that never reached the disk.
  if (auto f = files::flush_file_system(staged.path()); !f) return fail("nie mogę zapisać dodatku: " + f.error());
  if (!exists(final_path)) {
    if (auto r = files::rename_no_replace(staged.path(), final_path); !r) return fail("nie mogę zapisać dodatku: " + r.error());
    return {};
  }
  // After an exchange the staging path holds the previous copy. A refusal, whatever its reason,
  // falls through to the two renames.
  if (files::exchange_paths(staged.path(), final_path)) return {};
  const std::string aside = dir + "/.old-" + id + "-" + random_suffix();
  if (auto r = files::rename_no_replace(final_path, aside); !r)
    return fail("nie mogę podmienić dodatku (może właśnie pracuje?): " + r.error());
  // Until this rename succeeds the id has no folder; on failure the old copy goes back, and if the
  // process dies in between, clean_install_leftovers can restore it from its ".old-" name.
  if (auto r = files::rename_no_replace(staged.path(), final_path); !r) {
    (void)files::rename_no_replace(aside, final_path);
    return fail("nie mogę zapisać dodatku: " + r.error());
  }
  (void)unpack::remove_tree(aside);
  return {};
}

}  // namespace

Result<InstalledPlugin> install_plugin(App& app, const std::string& id, const sources::CatalogueSettings& settings) {
  // The id goes into addresses and paths below, so it is checked first.
  if (!valid_plugin_id(id)) return fail("nieprawidłowa nazwa dodatku");
  std::optional<Plugins::Change> change;
  // Taken before the downloads and kept past the swap. It stays empty when the app has no Plugins
  // state, so later uses test it first.
  if (Plugins* plugins = app.try_state<Plugins>()) change.emplace(plugins->change(id));

  const sources::AgentOptions agent = catalogue_agent(settings);
  const std::string folder = catalogue_folder(settings.hosts.maker);
  auto description = download_limited(folder + id + ".json", kDescriptionLimit, agent);
  if (!description) return description.take_error();
  auto index = parse_index(*description);
  if (!index) return fail("nieprawidłowy katalog dodatku: " + index.error());
  if (index->id != id) return fail("katalog na stronie opisuje inny dodatek");
  auto package = choose_package(*index);
  if (!package) return fail("dodatek nie jest jeszcze dostępny dla " + platform_key());
  if (!valid_package_file(package->file)) return fail("nieprawidłowa nazwa paczki w katalogu");
  auto sha256 = unpack::normal_sha256(package->sha256);
  if (!sha256) return fail("nieprawidłowa suma kontrolna w katalogu");

  auto bytes = download_limited(folder + package->file, kPackageLimit, agent);
  if (!bytes) return bytes.take_error();
  if (auto checked = verify_package(*bytes, *sha256, package->signature, signing_key_text()); !checked)
    return checked.take_error();

  auto dir = plugins_dir();
  if (!dir) return fail("nie mogę przygotować katalogu dodatków");
  std::error_code ec;
  fs::create_directories(*dir, ec);
  if (ec) return fail("nie mogę przygotować katalogu dodatków: " + ec.message());

  // Staged inside the add-ons folder itself, so the swap is a rename within one folder and not a
  // copy. An early return below drops the staging object, which removes the unpacked files.
  auto staged = unpack::StagingFolder::create(*dir, ".new-" + id + "-" + random_suffix());
  if (!staged) return fail("nie mogę zapisać dodatku: " + staged.error());
  if (auto r = unpack_package(std::move(*bytes), *staged); !r) return r.take_error();
  auto valid = load_plugin(staged->path(), id);
  if (!valid) return valid.take_error();
  // The program becomes runnable only now that the whole package has passed.
  if (valid->executable && ::chmod(valid->executable->c_str(), 0755) != 0)
    return fail("nie mogę zapisać dodatku: " + std::string(std::strerror(errno)));

  // Tested just before the swap, because the program may have started during the download.
  if (change && change->program_running())
    return fail("nie mogę podmienić dodatku (może właśnie pracuje?): program dodatku właśnie pracuje");
  if (auto r = swap_in(*staged, *dir, id); !r) return r.take_error();

  // `valid` holds a program path under the staging name, which no longer leads to the new copy;
  // loading again gives the final path.
  auto installed = load_plugin(*dir + "/" + id, id);
  if (!installed) return installed.take_error();
  // Released before the event, so a listener that starts another change of this id does not meet
  // this one.
  change.reset();
  app.emit("plugins:changed", nullptr);
  return installed;
}

void install_plugins_from_links(App& app, const std::vector<std::string>& links, const OnInstalled& installed) {
  const sources::CatalogueSettings settings = sources::catalogue_settings();
  for (const auto& link : links) {
    auto id = parse_plugin_link(link);
    // A link that does not parse becomes a failed result, so it shares the log line and the
    // `continue` with failed installs.
    auto plugin = id ? install_plugin(app, *id, settings) : Result<InstalledPlugin>(id.take_error());
    if (!plugin) {
      log::warn(kLog, "odrzucono instalację dodatku ze strony: " + plugin.error());
      continue;
    }
    const Manifest& m = plugin->manifest;
    log::info(kLog, "zainstalowano dodatek ze strony: " + m.name + " " + m.version + " (" + m.id + ")");
    app.emit("plugins:installed", Json{{"id", m.id}, {"name", m.name}});
    if (installed) installed(app, *plugin);
  }
}

void spawn_plugin_installer(App& app, std::vector<std::string> links, OnInstalled installed) {
  // The thread keeps a plain pointer, so the App must outlive it.
  App* handle = &app;
  if (!tasks::spawn_thread("nuvra-plugin-links", [handle, links = std::move(links), installed = std::move(installed)] {
        install_plugins_from_links(*handle, links, installed);
      })) {
    std::fprintf(stderr, "nie mogę uruchomić wątku\n");
    std::exit(101);
  }
}

void clean_install_leftovers() {
  auto dir = plugins_dir();
  if (!dir) return;
  std::error_code ec;
  // Names are collected first, so the renames and removals below do not change the folder while it
  // is being iterated.
  std::vector<std::string> names;
  for (fs::directory_iterator it(*dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  for (const std::string& name : names) {
    const std::string path = *dir + "/" + name;
    if (name.starts_with(".new-")) {
      (void)unpack::remove_tree(path);
    } else if (name.starts_with(".old-")) {
      // ".old-" + id + "-" + 8 hex digits: the previous copy, moved aside by a swap that did not end.
      const std::string id = name.size() > 5 + 9 ? name.substr(5, name.size() - 5 - 9) : "";
      // ".old-abc-0000002a" has 17 characters: 17 - 14 = 3 gives the id "abc", and index 17 - 9 =
      // 8 holds the dash. A restored copy skips the removal below.
      if (valid_plugin_id(id) && name[name.size() - 9] == '-' && !exists(*dir + "/" + id) &&
          files::rename_no_replace(path, *dir + "/" + id)) {
        log::warn(kLog, "przywrócono dodatek " + id + " po przerwanej instalacji");
        continue;
      }
      (void)unpack::remove_tree(path);
    }
  }
}

}  // namespace nuvra::plugins
