/*
 * Installs a skin from its files in memory, removes an installed one and clears what interrupted
 * installs left. An install checks skin.json before it writes anything, then under one lock finds
 * a free name, fills a hidden folder and moves it into place; the event and the activation follow
 * after the lock is released. Removal deletes the folder first and only then replaces the active
 * skin if it was the one removed.
 */
#include "skins/skin_install.h"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "common/utf8.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "skins/skin_file.h"
#include "skins/skin_rules.h"
#include "skins/skins.h"
#include "unpack/staging.h"

namespace nuvra::skins {
namespace {

// The letter and other number classes count too, so "Ⅷ" and "½" stay in a folder name.
bool letter_or_number(gunichar c) {
  if (g_unichar_isalpha(c)) return true;
  const GUnicodeType t = g_unichar_type(c);
  return t == G_UNICODE_DECIMAL_NUMBER || t == G_UNICODE_LETTER_NUMBER || t == G_UNICODE_OTHER_NUMBER;
}

// lstat does not follow links, so a link whose target is gone still occupies its name.
bool taken(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// One entry directly inside the skins folder, never a hidden one. A NUL would end the name where
// the system reads it, so "abc\0zzz" would reach the folder "abc".
bool plain_folder_name(const std::string& name) {
  // The explicit length 3 keeps the NUL in the searched set. Two dots are refused anywhere, so
  // "a..b" fails as well.
  return !name.empty() && name[0] != '.' && name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos &&
         name.find("..") == std::string::npos && valid_utf8(name);
}

// The first failed write returns before place, so a partly written skin never appears under
// `candidate`. The leading dot keeps the staging folder out of the skin list.
Result<std::string> write_skin(const std::string& dir, const std::string& candidate, const SkinFiles& files) {
  auto staging = unpack::StagingFolder::create(dir, ".instalacja-" + candidate);
  if (!staging) return staging.take_error();
  for (const auto& [name, bytes] : files)
    if (auto w = staging->write_file(name, bytes); !w) return w.take_error();
  if (!plain_folder_name(candidate)) return fail(std::strerror(EINVAL));
  if (auto placed = staging->place(candidate); !placed) return placed.take_error();
  return candidate;
}

}  // namespace

// Traced: "Moja  Skórka!" becomes "moja--skórka-" and then "moja-skórka".
std::string skin_folder_name(const std::string& name) {
  gchar* lower = g_utf8_strdown(name.c_str(), static_cast<gssize>(name.size()));
  std::string dashed;
  for (const gchar* p = lower; *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (letter_or_number(c))
      dashed.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    else
      dashed += '-';
  }
  g_free(lower);
  std::string joined;
  std::size_t start = 0;
  // Joins the pieces between dashes. Empty pieces are skipped, which collapses runs and trims both
  // ends.
  while (start <= dashed.size()) {
    std::size_t end = dashed.find('-', start);
    if (end == std::string::npos) end = dashed.size();
    if (end > start) {
      if (!joined.empty()) joined += '-';
      joined.append(dashed, start, end - start);
    }
    start = end + 1;
  }
  // Counted in characters, not bytes. The install adds its number after this cut, so a folder name
  // can reach 43 characters, as with "-99".
  joined = truncate_chars(joined, 40);
  return joined.empty() ? "skorka" : joined;
}

Result<SkinEntry> install_skin_files(App& app, const SkinFiles& files, bool activate) {
  auto dir = ensure_skins_dir();
  if (!dir) return fail("nie mogę przygotować katalogu skórek");
  auto json = std::find_if(files.begin(), files.end(), [](const auto& f) { return f.first == "skin.json"; });
  if (json == files.end()) return fail("w paczce nie ma pliku skin.json");
  // The parser would refuse this too, but only with the general format error.
  if (!valid_utf8(json->second)) return fail("skin.json nie jest tekstem UTF-8");
  auto file = parse_skin_json(json->second);
  if (!file) return fail("skin.json ma zły format");
  // The parser accepts an empty or blank name, so it is refused here.
  if (trim_unicode(file->name).empty()) return fail("skórka nie ma nazwy (pole name w skin.json)");

  SkinEntry entry;
  {
    std::lock_guard one_at_a_time(app.state<Skins>().installs());
    const std::string base = skin_folder_name(file->name);
    std::string candidate;
    // With "noc" and "noc-2" taken, n = 3 gives "noc-3" and the loop ends.
    for (int n = 1; n <= 99 && candidate.empty(); ++n) {
      std::string c = n == 1 ? base : base + "-" + std::to_string(n);
      if (!taken(*dir + "/" + c)) candidate = std::move(c);
    }
    if (candidate.empty()) return fail("nie mogę znaleźć wolnej nazwy katalogu");
    auto written = write_skin(*dir, candidate, files);
    if (!written) return fail("nie mogę zapisać skórki: " + written.error());
    entry = {"disk:" + candidate, file->name, file->author, false, *dir + "/" + candidate};
  }
  app.emit("skin:listed", nullptr);

  if (activate) {
    // The active id changes only once the skin has loaded back from disk. When that fails, the
    // former skin stays active and the new folder remains installed.
    auto skin = load_skin(entry.id);
    if (!skin) return fail("nie mogę wczytać zainstalowanej skórki");
    app.state<Skins>().set_active_skin_id(skin->id);
    apply_skin(app, *skin);
    request_save(app);
  }
  return entry;
}

Result<void> remove_skin(App& app, const std::string& id) {
  // The prefix is five bytes long. A bare "disk:" passes here and is refused below for its empty
  // name.
  if (id.size() < 5 || id.rfind("disk:", 0) != 0) return fail("tej skórki nie można usunąć");
  const std::string name = id.substr(5);
  if (!plain_folder_name(name)) return fail("nieprawidłowa skórka");
  auto dir = ensure_skins_dir();
  if (!dir) return fail("nie mogę przygotować katalogu skórek");
  const std::string folder = *dir + "/" + name;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return fail(std::string("nie mogę usunąć skórki: ") + std::strerror(errno));
  // A skin folder linked in by hand is removed as the link: its target is the user's, not ours.
  if (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode))
    return fail(std::string("nie mogę usunąć skórki: ") + std::strerror(ENOTDIR));
  // Done before the active id is touched, so a failed removal leaves the active skin as it was.
  if (auto removed = unpack::remove_tree(folder); !removed) return fail("nie mogę usunąć skórki: " + removed.error());
  Skins& skins = app.state<Skins>();
  if (skins.active_id() == id) {
    skins.set_active_skin_id(kClassicId);
    apply_skin(app, active_skin(app));
    request_save(app);
  }
  app.emit("skin:listed", nullptr);
  return {};
}

void clean_skin_install_leftovers() {
  auto roaming = paths::roaming_dir();
  if (!roaming) return;
  // Built by hand, not through ensure_skins_dir, so that cleaning does not create the folder. When
  // it is missing, `ec` is set and the loop does not run.
  const std::string dir = *roaming + "/skins";
  std::error_code ec;
  std::vector<std::string> leftovers;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.starts_with(".instalacja-")) leftovers.push_back(std::move(name));
  }
  // Deleting after the walk keeps the folder from changing under the iterator. One failure does
  // not stop the rest.
  for (const auto& name : leftovers) (void)unpack::remove_tree(dir + "/" + name);
}

}  // namespace nuvra::skins
