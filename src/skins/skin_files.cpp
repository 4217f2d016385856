/*
 * Reads a picked skin folder into memory and holds the rules for choosing the skin.json and for
 * the size of a file by its name. read_skin_folder first lists the regular files and insists on a
 * skin.json, then reads the files that have a limit. Sizes are checked twice, from the listing
 * before a file is opened and again on the bytes really read.
 */
#include "skins/skin_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/regular_file.h"
#include "common/utf8.h"
#include "skins/skin_rules.h"

namespace nuvra::skins {
namespace {

constexpr const char* kTooBig = "paczka ze skórką jest za duża";

// Stops at the end of the file or at max_bytes, so a full result does not tell whether more
// follows. The caller therefore asks for one byte above its limit.
Result<std::string> read_at_most(int fd, std::uint64_t max_bytes) {
  std::string out;
  char buf[64 * 1024];
  while (out.size() < max_bytes) {
    const std::size_t want = std::min<std::uint64_t>(sizeof buf, max_bytes - out.size());
    const ssize_t n = ::read(fd, buf, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

struct ListedFile {
  std::string name;
  std::uint64_t size = 0;
};

}  // namespace

std::optional<std::size_t> shallowest_skin_json(const std::vector<SkinPathEntry>& entries) {
  std::optional<std::size_t> best;
  std::size_t best_depth = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& p = entries[i].path;
    // A backslash also ends a component, but only "/" adds depth.
    const auto slash = p.find_last_of("/\\");
    if ((slash == std::string::npos ? p : p.substr(slash + 1)) != "skin.json") continue;
    const auto depth = static_cast<std::size_t>(std::count(p.begin(), p.end(), '/'));
    // The strict comparison keeps the earliest of equals: "a/skin.json" (depth 1) beats
    // "b/c/skin.json" (depth 2) and a later "d/skin.json".
    if (!best || depth < best_depth) {
      best = i;
      best_depth = depth;
    }
  }
  return best;
}

std::optional<std::uint64_t> skin_file_limit(std::string_view file_name) {
  if (file_name == "skin.json") return kSkinJsonLimit;
  if (mime_for_extension(file_name)) return kSkinFileLimit;
  return std::nullopt;
}

Result<SkinFiles> read_skin_folder(const std::string& folder) {
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return fail(std::string("nie mogę odczytać katalogu: ") + std::strerror(errno));
  DIR* dir = ::fdopendir(dir_fd);
  if (!dir) {
    // Saved first because close may overwrite errno.
    const int err = errno;
    ::close(dir_fd);
    return fail(std::string("nie mogę odczytać katalogu: ") + std::strerror(err));
  }
  // The plain files directly in the folder, with their sizes from the listing.
  std::vector<ListedFile> listed;
  while (dirent* d = ::readdir(dir)) {
    const std::string name = d->d_name;
    if (name == "." || name == ".." || !valid_utf8(name)) continue;
    // Without following links, a link shows up as a link and fails the regular-file test.
    struct stat st {};
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    listed.push_back({name, static_cast<std::uint64_t>(st.st_size)});
  }
  // The stream owns dir_fd once fdopendir succeeds, so closedir closes both; dir_fd must stay open
  // for the opens below.
  auto close_dir = [&] { ::closedir(dir); };
  if (std::none_of(listed.begin(), listed.end(), [](const ListedFile& f) { return f.name == "skin.json"; })) {
    close_dir();
    return fail("w paczce nie ma pliku skin.json");
  }
  SkinFiles out;
  std::uint64_t total = 0;
  for (const auto& f : listed) {
    auto limit = skin_file_limit(f.name);
    if (!limit) continue;
    if (f.size > *limit) {
      close_dir();
      return fail("plik " + f.name + " jest za duży");
    }
    total += f.size;
    // out.size() counts the files already taken, so the 33rd is refused. Skipped files count
    // towards neither limit.
    if (out.size() == kMaxSkinFiles || total > kSkinPackageLimit) {
      close_dir();
      return fail(kTooBig);
    }
    auto fd = open_regular_file_beneath(dir_fd, f.name);
    Result<std::string> bytes = fd ? read_at_most(*fd, *limit + 1) : Result<std::string>(fd.take_error());
    if (fd) ::close(*fd);
    if (!bytes) {
      close_dir();
      return fail("nie mogę odczytać " + f.name + ": " + bytes.error());
    }
    // The file may have grown since the listing; 262,145 bytes read for skin.json means it is over
    // 262,144.
    if (bytes->size() > *limit) {
      close_dir();
      return fail("plik " + f.name + " jest za duży");
    }
    out.emplace_back(f.name, std::move(*bytes));
  }
  close_dir();
  return out;
}

}  // namespace nuvra::skins
