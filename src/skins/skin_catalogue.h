#pragma once
// Skin ids, the skin list (the built-in classic skin, then the folders of the skins folder), the
// loader that resolves an id into the Skin every window applies, and the active skin with its
// fallbacks. Nothing is cached: every call reads the skin files again.
#include <optional>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "common/json.h"
#include "skins/skin_rules.h"

namespace nuvra::skins {

inline constexpr const char* kClassicId = "builtin:classic";

// The built-in skin's description as the program holds it.
extern const char* const kClassicSkinJson;

struct SkinEntry {
  std::string id;  // "builtin:<key>" or "disk:<folder name>"
  std::string name;
  std::string author;
  bool builtin = false;
  std::optional<std::string> folder;  // full path; none for built-in skins
};

struct Skin {
  std::string id;
  std::string name;
  TextMap tokens;
  TextMap images;
  std::vector<FontFace> fonts;
};

Json summary_json(const SkinEntry& entry);  // SkinSummary: id, name, author, builtin
Json skin_json(const Skin& skin);          // id, name, tokens, images, fonts, glass (null)

// The skins folder under the roaming data folder, created when missing, with the authors' manual
// README.txt written when nothing of that name is there; none when there is no roaming folder or
// the folder cannot be made.
std::optional<std::string> ensure_skins_dir();

// The built-in skins, then every folder of `skins_dir` (when given) whose name does not begin
// with "." and which holds a regular skin.json, in byte order of the folder names. A folder whose
// skin.json cannot be read is left out with "pomijam skórkę {}: zły skin.json".
std::vector<SkinEntry> list_skins(const std::optional<std::string>& skins_dir);
std::vector<SkinEntry> list_skins();

// The resolved skin of `id` (exact bytes), or none when no listed skin has it.
std::optional<Skin> load_skin(const std::string& id);

// The skin of the active id, else the classic one; the active id is never changed by the fallback.
Skin active_skin(App& app);

// Broadcasts the skin to every window as skin:changed. This platform has no window effects, so
// there are none to store or apply.
void apply_skin(App& app, const Skin& skin);

// At start-up, with the state file's id: none leaves everything as it is; an id becomes the
// active one (even when it no longer loads) and the resolved skin is broadcast.
void restore_skin(App& app, const std::optional<std::string>& stored_id);

}  // namespace nuvra::skins
