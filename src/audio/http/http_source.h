#pragma once
// An HTTP(S) response read as a byte stream, re-requested with a "Range" header from a later offset
// when the reader jumps. One transfer at a time; every transfer watches the abort flag, so a track
// that is closed while the server stalls is released within a poll interval, not after a time-out.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "audio/decode/media_source.h"

namespace nuvra::audio {

struct HttpOptions {
  std::chrono::milliseconds connect_timeout{10'000};
  // The read time-out, as a low-speed limit: once readers have waited this long in all for the
  // response, it must have brought them at least kLowSpeedBytesPerSecond in that time, or the
  // read fails. A server that sends a byte now and then does not hold a reader for ever.
  std::chrono::milliseconds read_timeout{20'000};
  // The first request and the probe together end within this; a server that answers slowly
  // cannot hold the opening of a track (and so the audio thread) for longer.
  std::chrono::milliseconds open_timeout{20'000};
  long max_redirects = 20;
  // Set from any thread to end every transfer of this source at once (reads then fail).
  std::shared_ptr<std::atomic<bool>> abort;
};

// Below this rate (over the read time-out's stretch of waiting) a response counts as stalled. No
// stream the player decodes is that slow: Opus at its leanest needs about three times as much.
constexpr uint64_t kLowSpeedBytesPerSecond = 256;

class HttpSource final : public MediaSource {
 public:
  // Sends the first request. `address` is the text as given (with any "#live"); it is also the name
  // in the error "nie mogę połączyć się z {}: {}".
  static Result<std::unique_ptr<HttpSource>> open(std::string_view address, HttpOptions options = {});
  ~HttpSource() override;

  Result<size_t> read(uint8_t* buffer, size_t size) override;
  Result<uint64_t> seek(int64_t offset, SeekFrom whence) override;
  bool is_seekable() const override;
  std::optional<uint64_t> byte_length() const override { return length_; }
  // Ends the open deadline (open_track calls it once the probe is done); an error when the
  // deadline had passed.
  Result<void> opened() override;

  bool live() const { return live_; }
  bool ranges() const { return ranges_; }
  const std::optional<std::string>& hint() const { return hint_; }
  const std::string& url() const { return url_; }
  uint64_t position() const { return position_; }

  class Connection;  // one response body being read

 private:
  HttpSource() = default;
  Result<size_t> inner_read(uint8_t* buffer, size_t size);
  Result<void> reconnect();

  std::string url_;
  std::optional<std::string> hint_;
  std::optional<uint64_t> length_;
  HttpOptions options_;
  std::unique_ptr<Connection> connection_;
  uint64_t connection_position_ = 0;
  uint64_t position_ = 0;
  // While opening: the moment by which the first request and the probe must be done.
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  // Set once a response trickled below the low-speed limit: every later read fails with it.
  std::optional<std::string> too_slow_;
  bool live_ = false;
  bool ranges_ = false;
};

// The extension hint of a response: from its "Content-Type" (see the table in the source), else from
// the address's last path extension of at most 4 characters; lower case.
std::optional<std::string> http_hint(std::optional<std::string_view> content_type, std::string_view url);
// Total byte count from "Content-Range" (206) or "Content-Length" (other statuses).
std::optional<uint64_t> http_length(long status, std::optional<std::string_view> content_range,
                                    std::optional<std::string_view> content_length);

}  // namespace nuvra::audio
