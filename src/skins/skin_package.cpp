#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "common/regular_file.h"
#include "skins/skin_files.h"
#include "unpack/zip_archive.h"

namespace nuvra::skins {
namespace {

constexpr const char* kTooBig = "paczka ze skórką jest za duża";

struct Recorded {
  SkinPathEntry entry;
  std::uint64_t index = 0;
};

std::pair<std::string, std::string> split_last(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

Result<SkinFiles> read_skin_package(const unpack::ZipArchive& archive) {
  // First pass: every entry opened once, the safe files recorded with their declared sizes.
  std::vector<Recorded> recorded;
  std::set<std::string> seen;
  for (std::uint64_t i = 0; i < archive.entry_count(); ++i) {
    auto e = archive.entry(i);
    if (!e) return fail("uszkodzona paczka: " + e.error());
    auto safe = unpack::zip_safe_path(e->name);
    if (!safe || unpack::zip_entry_is_folder(*safe) || e->is_link()) continue;
    // Two entries of one name: which one is the skin's file would depend on the reader.
    if (!seen.insert(*safe).second) return fail("uszkodzona paczka: plik " + *safe + " występuje dwa razy");
    recorded.push_back({{*safe, e->size}, i});
  }
  std::vector<SkinPathEntry> paths;
  paths.reserve(recorded.size());
  for (const auto& r : recorded) paths.push_back(r.entry);
  auto chosen = shallowest_skin_json(paths);
  if (!chosen) return fail("w paczce nie ma pliku skin.json");
  const std::string base = split_last(paths[*chosen].path).first;

  // Second pass: the files beside it, read no further than their limit allows.
  SkinFiles out;
  std::uint64_t total = 0;
  for (const auto& r : recorded) {
    auto [folder, file] = split_last(r.entry.path);
    if (folder != base) continue;
    auto limit = skin_file_limit(file);
    if (!limit) continue;
    if (r.entry.size > *limit) return fail("plik " + file + " jest za duży");
    if (out.size() == kMaxSkinFiles) return fail(kTooBig);
    if (total + r.entry.size > kSkinPackageLimit) return fail(kTooBig);
    // The sizes an archive declares are only claims: what counts against the limits is what
    // inflates, read no further than either limit allows.
    const std::uint64_t room = std::min<std::uint64_t>(*limit, kSkinPackageLimit - total);
    auto bytes = archive.read(r.index, room + 1);
    if (!bytes) return fail("nie mogę rozpakować " + r.entry.path + ": " + bytes.error());
    if (bytes->size() > *limit) return fail("plik " + file + " jest za duży");
    total += bytes->size();
    if (total > kSkinPackageLimit) return fail(kTooBig);
    if (bytes->size() != r.entry.size) return fail("uszkodzona paczka: plik " + file + " ma inny rozmiar, niż podaje");
    out.emplace_back(std::move(file), std::move(*bytes));
  }
  return out;
}

Result<SkinFiles> read_skin_zip(const std::string& path) {
  auto fd = open_regular_file(path);
  if (!fd) return fail("nie mogę otworzyć paczki: " + fd.error());
  auto archive = unpack::ZipArchive::open_fd(*fd);
  if (!archive) {
    ::close(*fd);
    return fail("to nie jest poprawna paczka ZIP: " + archive.error());
  }
  return read_skin_package(*archive);
}

}  // namespace nuvra::skins
