#pragma once
// A readable, possibly seekable byte source that the container reader pulls from: a local file or an
// HTTP response. The reader never sees a path or an address, only this interface, so nothing the user
// typed can make the decoding framework open a protocol of its own.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/result.h"

namespace nuvra::audio {

enum class SeekFrom { Start, Current, End };

class MediaSource {
 public:
  virtual ~MediaSource() = default;
  // Up to `size` bytes into `buffer`; 0 at the end of the stream. An error carries a Polish text.
  virtual Result<size_t> read(uint8_t* buffer, size_t size) = 0;
  // Moves the read position; returns the new absolute position.
  virtual Result<uint64_t> seek(int64_t offset, SeekFrom whence) = 0;
  virtual bool is_seekable() const = 0;
  virtual std::optional<uint64_t> byte_length() const = 0;
  // The probe is over: limits that hold only while opening (the HTTP source's open deadline) end
  // here. Error: the opening overran such a limit.
  virtual Result<void> opened() { return {}; }
};

}  // namespace nuvra::audio
