#include "common/regular_file.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nuvra {
namespace {

Error os_error(int err) { return fail(std::strerror(err)); }

// Opened without waiting (O_NONBLOCK: a FIFO without a writer opens at once), then checked, then
// switched back to blocking reads.
Result<int> checked(int fd) {
  if (fd < 0) return os_error(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return os_error(err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (S_ISDIR(st.st_mode)) return os_error(EISDIR);
    return fail(kNotRegularFile);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int err = errno;
    ::close(fd);
    return os_error(err);
  }
  return fd;
}

constexpr const char* kOutsideFolder = "ścieżka prowadzi poza katalog";
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

}  // namespace

Result<int> open_regular_file(const std::string& path) { return checked(::open(path.c_str(), kReadFlags)); }

Result<int> open_regular_file_beneath(int dir_fd, const std::string& name) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(kReadFlags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, dir_fd, name.c_str(), &how, sizeof how);
  if (fd < 0 && errno == EXDEV) return fail(kOutsideFolder);
  if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return checked(static_cast<int>(fd));
  // A system without openat2 (or a sandbox that forbids it): no link is followed at all, and the
  // name must be a single component.
  if (name.find('/') != std::string::npos || name == "." || name == "..") return fail(kOutsideFolder);
  return checked(::openat(dir_fd, name.c_str(), kReadFlags | O_NOFOLLOW));
}

}  // namespace nuvra
