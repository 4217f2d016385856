/*
 * Copies the packets overlapping a frame range into an open file without decoding them. For FLAC a
 * rebuilt 42-byte header goes out first with an empty total, and the total is patched in after the
 * packets have been counted. All bytes pass through BufferedFile, which has to be flushed
 * explicitly because it writes nothing on destruction.
 */
#include "clip/copy_frames.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "common/path_text.h"
#include "common/regular_file.h"

namespace nuvra {
namespace {

Error write_error(int err) { return fail(std::string("nie mogę zapisać wycinka: ") + std::strerror(err)); }

// Writes through an 8 KiB buffer.
class BufferedFile {
 public:
  explicit BufferedFile(int fd) : fd_(fd) {}
  Result<void> write(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
      // A full buffer is flushed at once, so there is room for at least one byte here and the loop
      // moves forward.
      std::size_t n = std::min(size, buf_.size() - used_);
      std::memcpy(buf_.data() + used_, data, n);
      used_ += n;
      data += n;
      size -= n;
      if (used_ == buf_.size())
        if (auto r = flush(); !r) return r;
    }
    return {};
  }
  Result<void> flush() {
    std::size_t done = 0;
    while (done < used_) {
      ssize_t n = ::write(fd_, buf_.data() + done, used_ - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return write_error(errno);
      }
      // write may take only part of the data; the rest goes out on the next turn.
      done += static_cast<std::size_t>(n);
    }
    used_ = 0;
    return {};
  }

 private:
  int fd_;
  std::array<std::uint8_t, 8192> buf_{};
  std::size_t used_ = 0;
};

// The first 42 bytes of the source: the stream marker and the STREAMINFO block.
Result<std::array<std::uint8_t, 42>> flac_header(const std::string& source) {
  auto opened = open_regular_file(text_to_path(source));
  if (!opened) return fail("nie mogę odczytać pliku: " + opened.error());
  const int fd = *opened;
  std::array<std::uint8_t, 42> h{};
  std::size_t got = 0;
  while (got < h.size()) {
    ssize_t n = ::read(fd, h.data() + got, h.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return fail(std::string("nie mogę odczytać pliku: ") + std::strerror(err));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got < 8 || std::memcmp(h.data(), "fLaC", 4) != 0) return fail("to nie jest plik FLAC");
  // The mask drops the last-block flag, leaving the block type, which is 0 for STREAMINFO.
  if ((h[4] & 0x7F) != 0) return fail("plik FLAC nie zaczyna się od STREAMINFO");
  if (got < 42) return fail("blok STREAMINFO jest niepełny");
  h[4] = 0x80;  // the only (so the last) metadata block
  h[5] = 0x00;
  h[6] = 0x00;
  // The block length is 0x22 = 34 bytes, which with the 4-byte marker and 4-byte block header
  // makes 42.
  h[7] = 0x22;
  // The high four bits belong to the sample size and must survive; the low four are the top of the
  // 36-bit total.
  h[21] &= 0xF0;  // total samples, set once the frames are copied
  std::memset(&h[22], 0, 4);
  std::memset(&h[26], 0, 16);  // the MD5 of the whole stream no longer applies
  return h;
}

}  // namespace

Result<void> copy_frames(ClipPacketReader& reader, const std::string& source, int fd, bool flac,
                         std::uint64_t first_frame, std::uint64_t end_frame) {
  BufferedFile out(fd);
  std::array<std::uint8_t, 42> header{};
  if (flac) {
    auto h = flac_header(source);
    if (!h) return h.take_error();
    header = *h;
    if (auto r = out.write(header.data(), header.size()); !r) return r;
  }
  std::uint64_t total = 0;
  ClipPacket p;
  while (reader.next(p)) {
    // Packets are copied whole, so the clip may begin before first_frame. With packets of 4096
    // frames and a range of 5000 to 9000, the one at 0 is skipped, those at 4096 and 8192 are
    // copied, and the one at 12288 ends the loop, giving a total of 8192.
    if (p.ts + p.duration <= first_frame) continue;
    if (p.ts >= end_frame) break;
    if (auto r = out.write(p.data.data(), p.data.size()); !r) return r;
    total += p.duration;
  }
  if (total == 0) return fail("w tym zakresie nie ma żadnej ramki do przepisania");
  // The flush must come before the patch: a short clip's header may still be in the buffer and
  // would otherwise be written over the patched bytes.
  if (auto r = out.flush(); !r) return r;
  if (flac) {
    // A total of 10,000,000 is 0x989680, so bytes 22 to 25 become 00 98 96 80 and the low half of
    // byte 21 stays 0.
    header[21] = static_cast<std::uint8_t>((header[21] & 0xF0) | ((total >> 32) & 0x0F));
    header[22] = static_cast<std::uint8_t>(total >> 24);
    header[23] = static_cast<std::uint8_t>(total >> 16);
    header[24] = static_cast<std::uint8_t>(total >> 8);
    header[25] = static_cast<std::uint8_t>(total);
    if (::pwrite(fd, &header[21], 5, 21) != 5) return write_error(errno ? errno : EIO);
  }
  return {};
}

}  // namespace nuvra
