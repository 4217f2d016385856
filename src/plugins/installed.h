#pragma once
// Installed add-ons: the add-ons folder, the validation of one add-on folder, the lookup of an
// installed program add-on by id, and the removal. Nothing is kept in memory: every call reads
// the disk afresh, so an add-on installed, replaced or removed is seen by the next call.
#include <optional>
#include <string>

#include "app/core/app.h"
#include "common/json.h"
#include "common/result.h"
#include "plugins/manifest.h"

namespace nuvra::plugins {

inline constexpr std::string_view kLog = "nuvra_lib::plugins";

// An add-on that passed validation: its manifest fields as read, and for a program the absolute
// path of its program (the folder joined with the manifest's `executable`); none for a visual pack.
struct InstalledPlugin {
  Manifest manifest;
  std::optional<std::string> executable;
};
Json installed_json(const InstalledPlugin& p);

// This build's platform key: the system, "-", the processor ("linux-x86_64").
std::string platform_key();

// "plugins" in the per-user data folder; none when that folder is unknown. It need not exist.
std::optional<std::string> plugins_dir();

// The checked "visuals.json" of a pack folder, with `version` set to the manifest's.
Result<Json> read_visuals(const std::string& folder, const Manifest& manifest);

// Validates the add-on folder against the id it must carry; reads only, changes nothing. The
// first failing check's Polish message is the error.
Result<InstalledPlugin> load_plugin(const std::string& folder, const std::string& id);

// The installed program add-on with this id, or none: for an invalid id, without an add-ons
// folder, when nothing is installed under the id (all silently), for a visual pack (silently) and
// for a folder that does not validate (logged as "dodatek {} jest niezgodny: {}").
//
// The stem feature's look-up of "deconstruct": its presence, the program it starts, its version.
std::optional<InstalledPlugin> installed_plugin(const std::string& id);

}  // namespace nuvra::plugins
