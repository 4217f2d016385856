/*
 * Turns skin commands into calls to the catalogue and the installer, and their results into JSON
 * or an error. Arguments are read first, so a missing or wrong one ends the command before
 * anything changes. Choosing a skin runs in a fixed order: load it, store its id, broadcast it,
 * ask for a save.
 */
#include "skins/commands.h"

#include <glib.h>
#include <sys/stat.h>

#include "platform/log.h"
#include "skins/skin_catalogue.h"
#include "skins/skin_install.h"
#include "skins/skins.h"

namespace nuvra {

void register_skins_commands(CommandTable& table) {
  // Every one of them reads skin files: the blocking pool, never the dispatcher.
  table.add("skin_list", [](Call& c) -> Answer {
    Json out = Json::array();
    for (const auto& e : skins::list_skins()) out.push_back(skins::summary_json(e));
    return out;
  }, {.on_abort = [](App&) { return Json::array(); }, .mode = RunMode::Pool});

  table.add("skin_active", [](Call& c) -> Answer {
    return skins::skin_json(skins::active_skin(c.app));
  }, {.mode = RunMode::Pool});

  table.add("skin_set", [](Call& c) -> Answer {
    auto id = c.arg<std::string>("id");
    if (!id) return id.take_error();
    // Loading comes before storing: an unknown id or an unreadable skin leaves the active one
    // untouched.
    auto skin = skins::load_skin(*id);
    if (!skin) return Answer::failure("nie ma takiej skórki");
    c.app.state<Skins>().set_active_skin_id(skin->id);
    skins::apply_skin(c.app, *skin);
    request_save(c.app);
    // The caller gets the same JSON that apply_skin has just broadcast to the windows.
    return skins::skin_json(*skin);
  }, {.mode = RunMode::Pool});

  table.add("skin_install", [](Call& c) -> Answer {
    auto path = c.arg<std::string>("path");
    if (!path) return path.take_error();
    struct stat st {};
    // A path that does not exist also counts as no folder, so it goes to the zip reader and the
    // error comes from there.
    const bool folder = ::stat(path->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    auto files = folder ? skins::read_skin_folder(*path) : skins::read_skin_zip(*path);
    if (!files) return files.take_error();
    auto installed = skins::install_skin_files(c.app, *files, false);
    if (!installed) return installed.take_error();
    log::info("nuvra_lib::skins", "zainstalowano skórkę " + installed->name + " (" + installed->id + ")");
    return skins::summary_json(*installed);
  }, {.mode = RunMode::Pool});

  table.add("skin_remove", [](Call& c) -> Answer {
    auto id = c.arg<std::string>("id");
    if (!id) return id.take_error();
    if (auto removed = skins::remove_skin(c.app, *id); !removed) return removed.take_error();
    return Answer();
  }, {.mode = RunMode::Pool});

  table.add("skin_folder", [](Call& c) -> Answer {
    auto dir = skins::ensure_skins_dir();
    if (!dir) return Answer::failure("nie mogę przygotować katalogu skórek");
    gchar* uri = g_filename_to_uri(dir->c_str(), nullptr, nullptr);
    const std::string link = uri ? uri : "file://" + *dir;
    g_free(uri);
    std::string cause;
    if (!c.app.fw().open_uri(link, &cause))
      return Answer::failure("nie mogę otworzyć katalogu skórek: " + cause);
    return Answer();
  });
}

}  // namespace nuvra
