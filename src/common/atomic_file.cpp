/*
 * Replaces files by way of a temporary sibling and reads whole files into memory. write_atomic
 * only supplies the loop that writes its bytes; write_atomic_with owns the descriptor and runs
 * open, fill, fsync, close and rename in that order.
 */
#include "common/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace nuvra {
namespace {
Error os_error(int err) { return fail(std::strerror(err)); }
}  // namespace

Result<void> write_atomic(const std::string& target, std::string_view bytes) {
  // The lambda holds only a view of the bytes, which is enough because fill runs before this call
  // returns.
  return write_atomic_with(target, [bytes](int fd) -> Result<void> {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return os_error(errno);
      }
      done += static_cast<size_t>(n);
    }
    return {};
  });
}

Result<void> write_atomic_with(const std::string& target, const std::function<Result<void>(int fd)>& fill) {
  const std::string tmp = target + ".tmp";
  int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return os_error(errno);
  if (auto filled = fill(fd); !filled) {
    ::close(fd);
    return filled;
  }
  // Syncing before the rename keeps a crash from leaving the new name on content that never
  // reached the disk.
  if (::fsync(fd) != 0) {
    // Saved first, since close may change errno.
    int err = errno;
    ::close(fd);
    return os_error(err);
  }
  if (::close(fd) != 0) return os_error(errno);
  // The temporary file lies in the target's own directory, so the rename replaces the target in
  // one step.
  if (std::rename(tmp.c_str(), target.c_str()) != 0) return os_error(errno);
  return {};
}

Result<std::string> read_file(const std::string& path, bool* missing) {
  if (missing) *missing = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    // Only ENOENT counts as missing; a permission error, for instance, leaves the flag false.
    if (missing && err == ENOENT) *missing = true;
    return os_error(err);
  }
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return os_error(err);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace nuvra
