#pragma once
// A local file as a media source.
#include <memory>
#include <string>

#include "audio/decode/media_source.h"

namespace nuvra::audio {

class FileSource final : public MediaSource {
 public:
  // "nie mogę otworzyć {}: {}" with the path and the system's error text.
  static Result<std::unique_ptr<FileSource>> open(const std::string& path);
  ~FileSource() override;

  Result<size_t> read(uint8_t* buffer, size_t size) override;
  Result<uint64_t> seek(int64_t offset, SeekFrom whence) override;
  bool is_seekable() const override { return true; }
  std::optional<uint64_t> byte_length() const override { return length_; }

 private:
  int fd_ = -1;
  std::optional<uint64_t> length_;
};

}  // namespace nuvra::audio
