#pragma once
// A scripted sound server for unit tests: devices with chosen names, configurations and failures,
// a default device that the test switches, and a manual clock (pump) that runs the data callback
// of the running output stream on the test's thread. Nothing here touches real audio.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio/output/driver.h"

namespace nuvra::audio::output {

class FakeHost : public Host {
 public:
  struct DeviceScript {
    std::optional<std::string> name;  // none: reading the name fails
    std::vector<ConfigRange> configs;
    std::optional<std::string> configs_error;
    DefaultConfig default_config{2, 48000, SampleFormat::F32};
    std::optional<std::string> default_config_error;
    std::optional<std::string> build_error;
    std::optional<std::string> play_error;
    std::optional<std::string> pause_error;
  };

  // A two-channel device that takes F32, I32 and I16 at one rate (as a sound server offers).
  static DeviceScript server_device(std::string name, std::uint32_t rate, std::uint16_t channels = 2);

  struct StreamInfo {
    int id = 0;
    std::string device;
    StreamParams params;
    bool running = false;
    bool loopback = false;
    int flushes = 0;  // flush() calls so far
    int drains = 0;   // drain() calls so far
    int wakes = 0;    // wake() calls so far
  };

  FakeHost();

  std::unique_ptr<Device> default_output() override;

  // --- script ---------------------------------------------------------------------------------
  void add_device(const std::string& id, DeviceScript script);
  void update_device(const std::string& id, DeviceScript script);
  void set_default(std::optional<std::string> id);

  // --- observation ----------------------------------------------------------------------------
  std::vector<StreamInfo> streams() const;  // streams alive now, oldest first
  int outputs_built() const;                // output streams built so far
  int default_lookups() const;              // default_output() calls so far

  // --- manual clock ---------------------------------------------------------------------------
  // Runs one period of `frames` frames on the newest running output stream and returns what it
  // wrote, as floats (integer formats scaled back to -1..1): shorter than asked when the callbacks
  // filled less. Empty when no output stream runs.
  std::vector<float> pump(std::size_t frames);
  // Hands captured samples to every running loopback stream.
  void feed_capture(const std::vector<float>& samples);
  // Reports an error on every live stream (outputs and captures).
  void fail_streams(StreamErrorKind kind, const std::string& text);

  struct Registry;

 private:
  std::shared_ptr<Registry> reg_;
};

}  // namespace nuvra::audio::output
