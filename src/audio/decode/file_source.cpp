#include "audio/decode/file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/path_text.h"
#include "common/regular_file.h"

namespace nuvra::audio {

Result<std::unique_ptr<FileSource>> FileSource::open(const std::string& path) {
  // Only regular files: a FIFO would hold the probe (and the engine) until a writer comes. The
  // path is the queue's text of it; the file system gets its bytes back.
  auto opened = open_regular_file(text_to_path(path));
  if (!opened) return fail("nie mogę otworzyć " + path + ": " + opened.error());
  const int fd = *opened;
  struct stat st{};
  auto src = std::unique_ptr<FileSource>(new FileSource());
  src->fd_ = fd;
  if (::fstat(fd, &st) == 0) src->length_ = static_cast<uint64_t>(st.st_size);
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
