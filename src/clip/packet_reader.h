#pragma once
// What the clip cutter needs of the decoder: the compressed packets of a file's default track, in
// file order, with their timestamps and durations in sample frames, and the track's sample rate.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "common/result.h"

namespace nuvra {

struct ClipPacket {
  std::uint64_t ts = 0;        // first sample frame of the packet
  std::uint64_t duration = 0;  // sample frames
  std::span<const std::uint8_t> data;  // valid until the next call of next()
};

class ClipPacketReader {
 public:
  virtual ~ClipPacketReader() = default;
  // The default track's sample rate, when it states one.
  virtual std::optional<std::uint32_t> sample_rate() const = 0;
  // The next packet; false at the end of the file or on a read error.
  virtual bool next(ClipPacket& packet) = 0;
};

// Opens a file for frame copying with the lower-cased extension as the format hint. Errors:
// "nie mogę otworzyć źródła: {}" when the file cannot be opened, "nieznany format źródła: {}" when
// the container is not recognised.
using ClipPacketOpener =
    std::function<Result<std::unique_ptr<ClipPacketReader>>(const std::string& path, const std::string& ext)>;

}  // namespace nuvra
