#pragma once
// The audio output layer: what the engine needs of a sound server, written as a contract that
// every backend (PulseAudio, and the fake one the unit tests drive) fulfils.
//
//   Host            one per process; finds the default output device.
//   Device          one output device (a sink): its name, the configurations it takes, and the
//                   streams built on it.
//   Stream          one running or paused stream; destroying it stops its callbacks for good.
//
// Threads: Host and Device operations are called from ordinary threads (the audio thread, the
// capture thread) and may block on the server. Stream callbacks run on the backend's own thread.
// Lock order: a backend may hold its own internal lock while it calls a callback; callbacks must
// therefore never call back into the backend.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace nuvra::audio::output {

enum class SampleFormat { F32, I32, I16 };

// The short name a device interface gives a format ("F32", "I32", "I16").
const char* format_name(SampleFormat f);
// Bytes of one sample.
std::size_t format_bytes(SampleFormat f);

// One supported combination of the device, with a range of rates and, optionally, of buffer sizes.
struct ConfigRange {
  std::uint16_t channels = 0;
  std::uint32_t min_rate = 0;
  std::uint32_t max_rate = 0;
  SampleFormat format = SampleFormat::F32;
  struct Frames {
    std::uint32_t min = 0, max = 0;
  };
  std::optional<Frames> buffer;  // none: the device does not say
  bool operator==(const ConfigRange&) const = default;
};

// The configuration a device runs in by itself (what loopback capture opens).
struct DefaultConfig {
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  SampleFormat format = SampleFormat::F32;
};

// What a stream is built with.
struct StreamParams {
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  SampleFormat format = SampleFormat::F32;
  std::optional<std::uint32_t> buffer_frames;  // none: the device default
};

enum class StreamErrorKind {
  DeviceGone,    // the device is no longer available
  Invalidated,   // the stream's configuration is no longer valid; it must be rebuilt
  Xrun,          // a buffer underrun or overrun report (the server ran out of our data)
  Backend,       // anything else the backend reports
};

struct StreamError {
  StreamErrorKind kind = StreamErrorKind::Backend;
  std::string text;
};

// The callbacks of an output stream. on_data fills the buffer (`samples` interleaved values of the
// stream's format) from its start and answers how many samples it filled. Fewer than asked means
// there is nothing more to play for now: the backend hands the server just those, pads nothing
// behind them and lets the server run dry, so that whatever is written next follows the last
// sample written without a gap (the next track on the same stream). After such a short fill the
// server may not ask again by itself; Stream::wake asks again. It runs on the backend's real-time
// thread: it must not block, lock, allocate or call into the backend. on_error may run on any
// backend thread.
class OutputCallbacks {
 public:
  virtual ~OutputCallbacks() = default;
  virtual std::size_t on_data(void* buffer, std::size_t samples) = 0;
  virtual void on_error(const StreamError& error) = 0;
};

// The callbacks of a capture stream: `samples` interleaved 32-bit floats of the captured frames.
class CaptureCallbacks {
 public:
  virtual ~CaptureCallbacks() = default;
  virtual void on_data(const float* samples, std::size_t count) = 0;
  virtual void on_error(const StreamError& error) = 0;
};

class Stream {
 public:
  // Stops the callbacks; when the destructor returns no callback runs any more and the callback
  // object has been destroyed.
  virtual ~Stream() = default;
  // Starts (or resumes) the flow of data. Error: the backend's description.
  virtual Result<void> play() = 0;
  // Pauses the flow; the callbacks are not called while paused.
  virtual Result<void> pause() = 0;
  // Drops what the server holds queued for the device but has not played yet, so that nothing
  // written before this call is heard afterwards. Error: the backend's description.
  virtual Result<void> flush() = 0;
  // Lets what the server holds play to its end and returns once it has been heard, or after
  // `limit` at most. The callbacks are not asked for data meanwhile; afterwards the stream runs on
  // as before. A paused stream returns at once (nothing would be heard). Error: the backend's
  // description.
  virtual Result<void> drain(std::chrono::milliseconds limit) = 0;
  // Asks the callbacks for data now, as far as the server has room: after a short fill the server
  // may wait for nothing more, so whoever gives the callbacks something new to play (a Play, the
  // next track on the same stream, a seek that needs the callback) wakes the stream. A paused
  // stream is left alone.
  virtual void wake() = 0;
};

class Device {
 public:
  virtual ~Device() = default;
  // The device's name; an error when it cannot be read.
  virtual Result<std::string> name() const = 0;
  // Every supported output configuration, in the device's order.
  virtual Result<std::vector<ConfigRange>> supported_configs() const = 0;
  // The device's own configuration.
  virtual Result<DefaultConfig> default_config() const = 0;
  // Builds a paused output stream; the callbacks object is owned by the stream from here on.
  virtual Result<std::unique_ptr<Stream>> build_output(const StreamParams& params,
                                                       std::unique_ptr<OutputCallbacks> cb) = 0;
  // Builds a paused capture stream of what the device plays (loopback), in 32-bit floats.
  virtual Result<std::unique_ptr<Stream>> build_loopback(const StreamParams& params,
                                                         std::unique_ptr<CaptureCallbacks> cb) = 0;
};

class Host {
 public:
  virtual ~Host() = default;
  // The system's default output device now; none when there is none (or no server answers).
  virtual std::unique_ptr<Device> default_output() = 0;
};

}  // namespace nuvra::audio::output
