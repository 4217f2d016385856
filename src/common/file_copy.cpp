#include "common/file_copy.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace nuvra {
namespace {

Error os_error(int err) { return fail(std::strerror(err)); }

// Bytes [at, end) of `from` to the same place in `to`.
Result<void> copy_range(int from, int to, off_t at, off_t end) {
  bool kernel = true;
  std::vector<char> buf;
  while (at < end) {
    const std::size_t want = static_cast<std::size_t>(std::min<off_t>(end - at, off_t{1} << 30));
    if (kernel) {
      off_t in = at, out = at;
      const ssize_t n = ::copy_file_range(from, &in, to, &out, want, 0);
      if (n > 0) {
        at += n;
        continue;
      }
      if (n == 0) return fail("plik skończył się wcześniej, niż podawał");
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM)
        return os_error(errno);
      kernel = false;  // this pair of files cannot: plain reads and writes instead
      buf.resize(1 << 20);
    }
    const ssize_t n = ::pread(from, buf.data(), std::min(want, buf.size()), at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (n == 0) return fail("plik skończył się wcześniej, niż podawał");
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::pwrite(to, buf.data() + done, static_cast<std::size_t>(n - done), at + done);
      if (w < 0) {
        if (errno == EINTR) continue;
        return os_error(errno);
      }
      done += w;
    }
    at += n;
  }
  return {};
}

}  // namespace

Result<void> copy_file_contents(int from, int to, std::uint64_t length) {
  const auto end = static_cast<off_t>(length);
  if (::ioctl(to, FICLONE, from) == 0) {
    // The clone is of the whole file; cut it to the length asked for.
    if (::ftruncate(to, end) != 0) return os_error(errno);
    return {};
  }
  off_t at = 0;
  while (at < end) {
    off_t data = ::lseek(from, at, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) break;  // only a hole is left
      data = at;                  // no hole search here: everything counts as data
    }
    if (data >= end) break;
    off_t hole = ::lseek(from, data, SEEK_HOLE);
    if (hole < 0 || hole > end) hole = end;
    if (auto r = copy_range(from, to, data, hole); !r) return r;
    at = hole;
  }
  // The length, holes at the end included.
  if (::ftruncate(to, end) != 0) return os_error(errno);
  return {};
}

}  // namespace nuvra
