#pragma once
// Putting a skin into the skins folder and taking one out. Installs run one at a time: the
// free-name search, the hidden ".instalacja-<name>" folder and the final rename of one install
// never interleave with another's.
#include <string>

#include "app/core/app.h"
#include "common/result.h"
#include "skins/skin_catalogue.h"
#include "skins/skin_files.h"

namespace nuvra::skins {

// The folder name for a skin name that is not blank: lower case, every character that is not a
// letter or a number a "-", runs of "-" collapsed and trimmed, the first 40 characters, "skorka"
// when nothing is left.
std::string skin_folder_name(const std::string& name);

// Checks skin.json, takes the first free folder name (name, name-2 … name-99), writes the files
// into ".instalacja-<name>" and renames it into place, never over anything; then skin:listed.
// With `activate` the new skin becomes the active one, is applied and a save is requested.
Result<SkinEntry> install_skin_files(App& app, const SkinFiles& files, bool activate);

// The body of skin_remove: "tej skórki nie można usunąć", "nieprawidłowa skórka", "nie mogę
// przygotować katalogu skórek", "nie mogę usunąć skórki: {}"; the active skin falls back to the
// classic one when it was removed; then skin:listed.
Result<void> remove_skin(App& app, const std::string& id);

// Removes the hidden ".instalacja-<name>" folders that installs of an earlier run left behind
// when they were killed half-way. Run at start, before any install can begin.
void clean_skin_install_leftovers();

}  // namespace nuvra::skins
