#include "audio/decode/file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nuvra::audio {

Result<std::unique_ptr<FileSource>> FileSource::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("nie mogę otworzyć " + path + ": " + std::strerror(errno));
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail("nie mogę otworzyć " + path + ": " + std::strerror(EISDIR));
  }
  auto src = std::unique_ptr<FileSource>(new FileSource());
  src->fd_ = fd;
  if (S_ISREG(st.st_mode)) src->length_ = static_cast<uint64_t>(st.st_size);
  return src;
}

FileSource::~FileSource() {
  if (fd_ >= 0) ::close(fd_);
}

Result<size_t> FileSource::read(uint8_t* buffer, size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return fail(std::strerror(errno));
  }
}

Result<uint64_t> FileSource::seek(int64_t offset, SeekFrom whence) {
  const int w = whence == SeekFrom::Start ? SEEK_SET : whence == SeekFrom::Current ? SEEK_CUR : SEEK_END;
  const off_t at = ::lseek(fd_, offset, w);
  if (at < 0) return fail(std::strerror(errno));
  return static_cast<uint64_t>(at);
}

}  // namespace nuvra::audio
