/*
 * Thin wrappers over Linux calls that turn a failing errno into an error text; both renames go
 * through one helper and differ only in the flag.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace nuvra::files {
namespace {

Result<void> rename2(const std::string& from, const std::string& to, unsigned flags) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) == 0) return {};
  return fail(std::strerror(errno));
}

}  // namespace

Result<void> rename_no_replace(const std::string& from, const std::string& to) {
  return rename2(from, to, RENAME_NOREPLACE);
}

Result<void> exchange_paths(const std::string& a, const std::string& b) { return rename2(a, b, RENAME_EXCHANGE); }

Result<void> flush_file_system(const std::string& path) {
  // Any descriptor on the file system serves syncfs; O_DIRECTORY makes a regular file fail here
  // with ENOTDIR's text.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
  if (fd < 0) return fail(std::strerror(errno));
  const int rc = ::syncfs(fd);
  // Saved before close(), which may overwrite errno.
  const int err = errno;
  ::close(fd);
  if (rc != 0) return fail(std::strerror(err));
  return {};
}

}  // namespace nuvra::files
