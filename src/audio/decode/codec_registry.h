#pragma once
// The one codec registry through which every decoder of the program is made: the framework's
// decoders for the whitelisted codecs, then our own Opus decoder (the framework's Opus decoder is
// never used). Built once on first use, read-only afterwards.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "common/result.h"

extern "C" {
struct AVCodecParameters;
struct AVPacket;
}

namespace nuvra::audio {

// The stream a decoder is made for. Timestamps of its packets are in `time_base`; `start_pts` is the
// stream's first timestamp (may be negative: −312 for Ogg and MP4 Opus), or INT64_MIN to take the
// timestamp of the first packet decoded.
struct StreamSetup {
  const AVCodecParameters* params = nullptr;
  int time_base_num = 0;
  int time_base_den = 1;
  int64_t start_pts = INT64_MIN;
};

enum class DecodeStatus {
  Ok,       // the block (possibly empty) is in the output
  Damaged,  // this packet is malformed; the decoder stays usable for the next one
  Failed,   // any other error: stop decoding
};

// One decoder instance. Used by one thread at a time.
class Decoder {
 public:
  virtual ~Decoder() = default;
  // Decodes one packet into `out` (replaced, not appended): interleaved f32, channels in ascending
  // speaker-bit order of channel_mask(). `error` receives the text on Damaged/Failed.
  virtual DecodeStatus decode(const AVPacket& packet, std::vector<float>& out, std::string& error) = 0;
  // Forgets all decoding state (after a seek).
  virtual void reset() = 0;
  // The speaker mask of the decoded channels (WAVE mask bits), 0 when the decoder does not know.
  virtual uint64_t channel_mask() const = 0;
  // Channels of the block last decoded (a stream may change its layout on the way).
  virtual size_t output_channels() const = 0;
};

struct CodecEntry {
  int codec_id;                 // the framework's codec identifier (AVCodecID)
  std::string_view short_name;  // reported as TrackInfo::codec
  std::function<Result<std::unique_ptr<Decoder>>(const StreamSetup&)> make;
};

class CodecRegistry {
 public:
  const CodecEntry* find(int codec_id) const;
  std::span<const CodecEntry> entries() const { return entries_; }
  // "brak dekodera…" is the caller's: this returns the registry's own text.
  Result<std::unique_ptr<Decoder>> make(const StreamSetup& setup) const;
  // Comma-separated short names of the framework decoders (for the framework's own whitelists).
  const std::string& framework_whitelist() const { return whitelist_; }

 private:
  friend const CodecRegistry& codec_registry();
  std::vector<CodecEntry> entries_;
  std::string whitelist_;
};

const CodecRegistry& codec_registry();

}  // namespace nuvra::audio
