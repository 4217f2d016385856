/*
 * Finds the skins, one built in and the others in folders on disk, and loads, sends and restores
 * them. A listing holds only what skin.json says about each skin; tokens, fonts and images are
 * resolved when one is loaded. Nothing is cached, so each load lists the folder again and sees
 * changes on disk. Skins holds just the active id, and the skin behind it is looked up each time
 * it is needed.
 */
#include "skins/skin_catalogue.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/atomic_file.h"
#include "common/utf8.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "skins/skin_file.h"
#include "skins/skins.h"
#include "skins/skins_manual.h"

namespace nuvra::skins {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kLog = "nuvra_lib::skins";

const char* const kBuiltinKey = "classic";

std::optional<std::string> read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  std::string text = std::move(ss).str();
  // Text that is not UTF-8 counts as unreadable, so the listing skips such a skin with a warning.
  if (!valid_utf8(text)) return std::nullopt;
  return text;
}

bool regular_file_following_links(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Skin resolve(const SkinEntry& entry, const SkinFile& file) {
  Skin skin{entry.id, entry.name, filter_skin_tokens(file.tokens), {}, {}};
  // The glass block is dropped here: no glass tokens, images or window effects on this platform.
  if (entry.folder) {
    skin.fonts = resolve_skin_fonts(*entry.folder, file);
    skin.images = resolve_skin_images(*entry.folder, file.images);
  }
  return skin;
}

}  // namespace

const char* const kClassicSkinJson =
    "{\n"
    "  \"name\": \"Klasyczna\",\n"
    "  \"author\": \"Nuvra\",\n"
    "  \"tokens\": {}\n"
    "}\n";

Json summary_json(const SkinEntry& e) {
  return Json{{"id", e.id}, {"name", e.name}, {"author", e.author}, {"builtin", e.builtin}};
}

// The keys are the same for every skin: a font without a weight or style carries null there, and
// so does glass.
Json skin_json(const Skin& s) {
  Json tokens = Json::object(), images = Json::object(), fonts = Json::array();
  for (const auto& [k, v] : s.tokens) tokens[k] = v;
  for (const auto& [k, v] : s.images) images[k] = v;
  for (const auto& f : s.fonts) {
    fonts.push_back(Json{{"family", f.family},
                         {"src", f.src},
                         {"weight", f.weight ? Json(*f.weight) : Json(nullptr)},
                         {"style", f.style ? Json(*f.style) : Json(nullptr)}});
  }
  return Json{{"id", s.id}, {"name", s.name}, {"tokens", tokens}, {"images", images}, {"fonts", fonts}, {"glass", nullptr}};
}

std::optional<std::string> ensure_skins_dir() {
  auto roaming = paths::roaming_dir();
  if (!roaming) return std::nullopt;
  const fs::path dir = fs::path(*roaming) / "skins";
  std::error_code ec;
  fs::create_directories(dir, ec);
  // This test decides, not the error of the call above, so a folder that already exists, or a link
  // to one, is accepted.
  if (!fs::is_directory(dir, ec)) return std::nullopt;
  // The manual is the user's once written: only a missing one is written (again), and a
  // failure to write it stops nothing.
  const fs::path manual = dir / "README.txt";
  if (!fs::exists(fs::status(manual, ec))) (void)write_atomic(manual.string(), kSkinsManual);
  return dir.string();
}

std::vector<SkinEntry> list_skins(const std::optional<std::string>& skins_dir) {
  std::vector<SkinEntry> out;
  // The built-in skin comes first and needs no disk, so it is listed even when the folder is
  // unknown or cannot be opened.
  if (auto file = parse_skin_json(kClassicSkinJson))
    out.push_back({std::string("builtin:") + kBuiltinKey, file->name, file->author, true, std::nullopt});
  if (!skins_dir) return out;

  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(*skins_dir, ec), end;
  if (ec) return out;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    // Names with a leading dot are not offered as skins.
    if (name.empty() || name[0] == '.') continue;
    if (!regular_file_following_links(it->path().string() + "/skin.json")) continue;
    names.push_back(name);
  }
  // Directory order is unspecified; sorting keeps the list stable. Names compare by byte, so
  // "Zebra" comes before "apple".
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    // The name becomes part of the id, which travels as JSON text and so has to be UTF-8.
    if (!valid_utf8(name)) continue;
    const std::string folder = *skins_dir + "/" + name;
    auto text = read_text(folder + "/skin.json");
    std::optional<SkinFile> file = text ? parse_skin_json(*text) : std::nullopt;
    if (!file) {
      log::warn(kLog, "pomijam skórkę " + folder + ": zły skin.json");
      continue;
    }
    // The prefix keeps disk ids apart from the built-in one: a folder named "classic" becomes
    // "disk:classic" beside "builtin:classic".
    out.push_back({"disk:" + name, file->name, file->author, false, folder});
  }
  return out;
}

std::vector<SkinEntry> list_skins() { return list_skins(ensure_skins_dir()); }

std::optional<Skin> load_skin(const std::string& id) {
  const auto entries = list_skins();
  // The id is only compared with listed ones and never made into a path, so "disk:../x" finds
  // nothing.
  auto it = std::find_if(entries.begin(), entries.end(), [&](const SkinEntry& e) { return e.id == id; });
  if (it == entries.end()) return std::nullopt;
  std::optional<SkinFile> file;
  if (!it->folder) {
    file = parse_skin_json(kClassicSkinJson);
  } else {
    // Removed or changed since the listing: no such skin, without a message.
    auto text = read_text(*it->folder + "/skin.json");
    if (!text) return std::nullopt;
    file = parse_skin_json(*text);
  }
  if (!file) return std::nullopt;
  return resolve(*it, *file);
}

// Falls back from the stored id to the built-in skin, then to a bare one without tokens, so
// callers always get a skin. The stored id is left alone: if its folder comes back, that skin is
// active again.
Skin active_skin(App& app) {
  if (auto skin = load_skin(app.state<Skins>().active_id())) return std::move(*skin);
  if (auto skin = load_skin(kClassicId)) return std::move(*skin);
  return Skin{kClassicId, "Klasyczna", {}, {}, {}};
}

void apply_skin(App& app, const Skin& skin) { app.emit("skin:changed", skin_json(skin)); }

void restore_skin(App& app, const std::optional<std::string>& stored_id) {
  if (!stored_id) return;
  // The id is stored unchecked, even if its skin is gone; active_skin then supplies the fallback
  // that is broadcast.
  app.state<Skins>().set_active_skin_id(*stored_id);
  apply_skin(app, active_skin(app));
}

}  // namespace nuvra::skins
