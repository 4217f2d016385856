/*
 * Validates add-on folders on disk and finds the installed program for an id. load_plugin reads
 * the manifest, then splits by kind: a visual pack must have a valid visuals.json, while a program
 * add-on must match the platform key and contain its program file. installed_plugin puts the id
 * check and the folder lookup before it, and turns failures into an empty answer. The checks run
 * in a fixed order, and the first failure decides the message.
 */
#include "plugins/installed.h"

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "common/atomic_file.h"
#include "common/strict_json.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "plugins/plugin_id.h"

namespace nuvra::plugins {
namespace fs = std::filesystem;

namespace {

// 8 MiB, compared with the size from stat before the file is loaded into memory.
constexpr std::uintmax_t kVisualsLimit = 8u << 20;

// The manifest's program path as plain components below the folder: "/" and "\" both separate;
// a root, a drive prefix, a leading "." component and any ".." are refused; inner "." and empty
// components are dropped.
std::optional<fs::path> program_path(const std::string& executable) {
  if (executable.empty()) return std::nullopt;
  std::string text = executable;
  for (char& c : text)
    if (c == '\\') c = '/';
  if (text.front() == '/') return std::nullopt;
  // "C:tool.exe" and "c:/tool" both stop here; backslashes have already become slashes.
  if (text.size() >= 2 && text[1] == ':' &&
      ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z')))
    return std::nullopt;
  fs::path out;
  std::size_t start = 0;
  bool first = true;
  // Walks component by component: "bin\.\tool" is by now "bin/./tool" and yields "bin/tool". After
  // the last component `start` is size + 1, which ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(start, end - start);
    start = end + 1;
    if (part == "..") return std::nullopt;
    if (part == "." && first) return std::nullopt;
    if (part.empty() || part == ".") continue;
    // A NUL would end the path early in a system call, so the file reached would not be the one
    // named.
    if (part.find('\0') != std::string::npos) return std::nullopt;
    out /= part;
    first = false;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace

Json installed_json(const InstalledPlugin& p) {
  Json out = manifest_json(p.manifest);
  out["executable"] = p.executable ? Json(*p.executable) : Json(nullptr);
  return out;
}

// Fixed when compiling, so a 32-bit x86 build on a 64-bit processor answers "linux-x86".
std::string platform_key() {
#if defined(__x86_64__)
  const char* arch = "x86_64";
#elif defined(__aarch64__)
  const char* arch = "aarch64";
#elif defined(__i386__)
  const char* arch = "x86";
#else
  const char* arch = "unknown";
#endif
  return std::string("linux-") + arch;
}

std::optional<std::string> plugins_dir() {
  auto roaming = paths::roaming_dir();
  if (!roaming) return std::nullopt;
  return *roaming + "/plugins";
}

Result<Json> read_visuals(const std::string& folder, const Manifest& manifest) {
  const std::string path = folder + "/visuals.json";
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return fail("pakiet nie zawiera visuals.json");
  if (static_cast<std::uintmax_t>(st.st_size) > kVisualsLimit) return fail("visuals.json jest za duży");
  if (!S_ISREG(st.st_mode)) return fail("nie mogę odczytać pakietu: to nie jest zwykły plik");
  auto text = read_file(path);
  if (!text) return fail("nie mogę odczytać pakietu: " + text.error());
  auto parsed = parse_strict_json(*text);
  if (!parsed) return fail("nieprawidłowy visuals.json: " + parsed.error());
  Json pack = std::move(*parsed);
  if (!pack.is_object()) return fail("visuals.json opisuje inny pakiet");
  auto id = pack.find("id");
  // The order matters: get_ref throws on a value that is not a string, so is_string must pass
  // first.
  if (id == pack.end() || !id->is_string() || id->get_ref<const std::string&>() != manifest.id)
    return fail("visuals.json opisuje inny pakiet");
  auto presets = pack.find("presets");
  if (presets == pack.end() || !presets->is_array()) return fail("visuals.json nie zawiera presetów");
  pack["version"] = manifest.version;
  return pack;
}

Result<InstalledPlugin> load_plugin(const std::string& folder, const std::string& id) {
  auto manifest = read_manifest(folder);
  if (!manifest) return manifest.take_error();
  const Manifest& m = *manifest;
  if (m.id != id) return fail("paczka zawiera inny dodatek, niż zamówiono");
  if (m.api != 1)
    return fail("dodatek „" + m.name + "” " + m.version + " wymaga innej wersji Nuvra — zaktualizuj program albo dodatek");
  InstalledPlugin out{m, std::nullopt};
  if (m.kind == PluginKind::Visuals) {
    if (m.platform != "any") return fail("pakiet wizualizacji musi pasować do każdego systemu");
    auto pack = read_visuals(folder, m);
    if (!pack) return pack.take_error();
    // The pack's content is dropped here; it was read to prove it valid. `executable` stays empty,
    // which is how installed_plugin tells a pack from a program.
    return out;
  }
  const std::string key = platform_key();
  if (m.platform != key) return fail("dodatek zbudowano dla " + m.platform + ", a ten komputer to " + key);
  auto relative = program_path(m.executable);
  if (!relative) return fail("nieprawidłowa ścieżka pliku wykonywalnego dodatku");
  const fs::path program = fs::absolute(fs::path(folder)) / *relative;
  // Only a regular file of the folder itself: a link could name any program on the system.
  std::error_code ec;
  // symlink_status does not follow a link in the last component, and a missing file comes back as
  // not regular instead of as an exception.
  if (!fs::is_regular_file(fs::symlink_status(program, ec))) return fail("w paczce brakuje pliku wykonywalnego dodatku");
  out.executable = program.lexically_normal().string();
  return out;
}

std::optional<InstalledPlugin> installed_plugin(const std::string& id) {
  // The id becomes a folder name below, so it is checked before a path is built from it.
  if (!valid_plugin_id(id)) return std::nullopt;
  auto dir = plugins_dir();
  if (!dir) return std::nullopt;
  const std::string folder = *dir + "/" + id;
  struct stat st{};
  // Without plugin.json the id counts as not installed and nothing is logged; past this point a
  // validation failure is logged.
  if (::stat((folder + "/plugin.json").c_str(), &st) != 0) return std::nullopt;
  auto plugin = load_plugin(folder, id);
  if (!plugin) {
    log::warn(kLog, "dodatek " + id + " jest niezgodny: " + plugin.error());
    return std::nullopt;
  }
  if (!plugin->executable) return std::nullopt;
  return std::move(*plugin);
}

}  // namespace nuvra::plugins
