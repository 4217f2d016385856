#pragma once
// Opening a local file or an http(s) address for decoding. The container is recognised by the
// framework (demuxer whitelist, our own I/O, nested URLs refused), the first usable audio stream is
// chosen and its decoder made from the codec registry. Layouts of three or more channels are folded
// to stereo, so every block a track yields has info().channels (1 or 2) samples per frame.
//
// Typical loop (decoder thread, loudness scan, stem analysis):
//   while (track->read_packet() == OpenedTrack::Read::Packet) {
//     uint64_t at = track->packet_position();          // source frames
//     if (track->decode_packet() != DecodeStatus::Ok) ...; // Damaged: skip, Failed: stop
//     use(track->block(), at);
//   }
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/decode/codec_registry.h"
#include "audio/decode/track_info.h"
#include "audio/http/http_source.h"
#include "common/result.h"

namespace nuvra::audio {

struct TimeBase {
  uint32_t num = 0;
  uint32_t den = 1;
};

struct OpenOptions {
  // Time-outs and the abort flag of HTTP sources (ignored for local files).
  HttpOptions http;
};

class OpenedTrack {
 public:
  enum class Read { Packet, End };

  ~OpenedTrack();
  OpenedTrack(const OpenedTrack&) = delete;
  OpenedTrack& operator=(const OpenedTrack&) = delete;

  const TrackInfo& info() const { return info_; }
  uint32_t track_id() const { return track_id_; }
  std::optional<TimeBase> time_base() const { return time_base_; }
  // (left, right) gain per source channel, lowest speaker bit first; empty without a downmix.
  const std::vector<std::pair<float, float>>& downmix_matrix() const { return matrix_; }

  // The next packet of the chosen track (packets of other streams are skipped). End means any read
  // failure, the end of the stream included; the reason is in last_error().
  Read read_packet();
  // Position of the packet last read in source frames: round(rate × timestamp in seconds), saturated
  // to [0, UINT64_MAX]; the bare timestamp when the stream has no time base.
  uint64_t packet_position() const { return packet_position_; }
  // Length of the packet last read in source frames, converted the same way; 0 when the container
  // does not state one.
  uint64_t packet_duration() const { return packet_duration_; }
  // The compressed bytes of the packet last read, as the container holds them (the clip cutter copies
  // them unchanged); valid until the next read_packet().
  std::span<const uint8_t> packet_data() const;
  // The container's metadata, then the chosen stream's, as (name, value) pairs in the framework's
  // order, as they stand when asked (right after the open: what the probe found).
  std::vector<std::pair<std::string, std::string>> metadata() const;
  // Decodes the packet last read; on Ok block() holds it as interleaved f32 with info().channels
  // channels (already downmixed). After a seek, frames before the target are trimmed away.
  DecodeStatus decode_packet();
  std::span<const float> block() const { return block_; }

  // Whether the source can be repositioned at all (a local file, or a stream whose server takes
  // ranges and states a length; never a live stream).
  bool seekable() const;
  // Accurate seek to a source frame. Without a seekable source it fails with "strumienia nie da
  // się przewijać" and touches nothing: the reader and the decoder go on where they stand.
  // Otherwise the decoder is reset whether or not the seek worked, and the error is the
  // framework's text (the caller words the message).
  Result<void> seek(uint64_t frame);
  void reset_decoder();

  // Folds one block of interleaved source-channel samples to stereo with the downmix matrix, or
  // returns it unchanged without one. The result lives in an internal buffer until the next call.
  std::span<const float> downmix(std::span<const float> samples);

  // Ends any HTTP transfer of this track at once; safe from any thread. Reads then fail.
  void abort();

  const std::string& last_error() const { return last_error_; }

  struct Impl;

 private:
  friend Result<std::unique_ptr<OpenedTrack>> open_track(std::string_view, const OpenOptions&);
  OpenedTrack() = default;

  std::unique_ptr<Impl> impl_;
  TrackInfo info_;
  uint32_t track_id_ = 0;
  std::optional<TimeBase> time_base_;
  std::vector<std::pair<float, float>> matrix_;
  std::span<const float> fit_layout(std::span<const float> decoded, size_t channels);

  std::vector<float> decoded_;
  std::vector<float> folded_;
  std::vector<float> refit_;
  std::span<const float> block_;
  uint64_t packet_position_ = 0;
  uint64_t packet_duration_ = 0;
  std::optional<uint64_t> trim_before_;
  std::string last_error_;
};

// A path is an address when it starts with "http://" or "https://" (exact bytes); anything else is a
// local file. Blocks for the file open or the first HTTP exchange and the probe.
Result<std::unique_ptr<OpenedTrack>> open_track(std::string_view path, const OpenOptions& options = {});
// Opens and closes at once; the TrackInfo or open_track's error text unchanged.
Result<TrackInfo> probe_track(std::string_view path, const OpenOptions& options = {});

}  // namespace nuvra::audio
