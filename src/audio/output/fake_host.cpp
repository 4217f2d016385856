/*
 * Simulates a sound server in memory. The host, its devices and their streams share one Registry
 * through a shared_ptr, and its mutex guards the scripts, the live streams and the counters.
 * Building a stream registers raw callback pointers there, while the stream object owns the
 * callbacks. pump, feed_capture and fail_streams walk the live streams and call those pointers on
 * the caller's thread with the mutex held, so a callback that calls back into the host or a stream
 * would deadlock.
 */
#include "audio/output/fake_host.h"

#include <algorithm>
#include <cstring>

namespace nuvra::audio::output {

struct FakeHost::Registry {
  // One registered stream. Exactly one of the two pointers is set, which is how outputs and
  // captures are told apart; neither is owned here.
  struct Live {
    StreamInfo info;
    OutputCallbacks* output = nullptr;
    CaptureCallbacks* capture = nullptr;
  };
  mutable std::mutex m;
  std::map<std::string, DeviceScript> devices;
  std::optional<std::string> default_id;
  std::map<int, Live> live;
  // Shared by outputs and captures and never reused, so the order of keys in live is the order of
  // building.
  int next_id = 1;
  int outputs_built = 0;
  int default_lookups = 0;
};

namespace {

class FakeStream : public Stream {
 public:
  FakeStream(std::shared_ptr<FakeHost::Registry> reg, int id, std::optional<std::string> play_error,
             std::optional<std::string> pause_error, std::unique_ptr<OutputCallbacks> out,
             std::unique_ptr<CaptureCallbacks> cap)
      : reg_(std::move(reg)), id_(id), play_error_(std::move(play_error)),
        pause_error_(std::move(pause_error)), out_(std::move(out)), cap_(std::move(cap)) {}
  ~FakeStream() override {
    // Under the registry lock, so that no pump is inside a callback while it goes away.
    std::lock_guard lock(reg_->m);
    // The entry must go before the callbacks do: out_ and cap_ are destroyed after this body, when
    // the registry no longer holds pointers to them.
    reg_->live.erase(id_);
  }
  Result<void> play() override { return set_running(true, play_error_); }
  Result<void> pause() override { return set_running(false, pause_error_); }
  Result<void> flush() override {
    count(&FakeHost::StreamInfo::flushes);
    return {};
  }
  Result<void> drain(std::chrono::milliseconds) override {
    count(&FakeHost::StreamInfo::drains);
    return {};
  }
  void wake() override { count(&FakeHost::StreamInfo::wakes); }

 private:
  // Takes a pointer to the counter to raise, so that flush, drain and wake share one locked
  // lookup. They just count: no data moves and no callback runs.
  void count(int FakeHost::StreamInfo::*counter) {
    std::lock_guard lock(reg_->m);
    auto it = reg_->live.find(id_);
    if (it != reg_->live.end()) ++(it->second.info.*counter);
  }
  Result<void> set_running(bool on, const std::optional<std::string>& error) {
    // A scripted error returns before the flag is touched, so a failed play leaves the stream
    // stopped and a failed pause leaves it running.
    if (error) return fail(*error);
    std::lock_guard lock(reg_->m);
    auto it = reg_->live.find(id_);
    if (it != reg_->live.end()) it->second.info.running = on;
    return {};
  }
  // Shared ownership keeps the registry and its mutex alive for the destructor even when the
  // stream outlives its host.
  std::shared_ptr<FakeHost::Registry> reg_;
  int id_;
  std::optional<std::string> play_error_, pause_error_;
  std::unique_ptr<OutputCallbacks> out_;
  std::unique_ptr<CaptureCallbacks> cap_;
};

class FakeDevice : public Device {
 public:
  // Holds its own copy of the script, so a later update_device shows up only in devices looked up
  // after it.
  FakeDevice(std::shared_ptr<FakeHost::Registry> reg, std::string id, FakeHost::DeviceScript s)
      : reg_(std::move(reg)), id_(std::move(id)), s_(std::move(s)) {}

  Result<std::string> name() const override {
    if (!s_.name) return fail("nazwa niedostępna");
    return *s_.name;
  }
  Result<std::vector<ConfigRange>> supported_configs() const override {
    if (s_.configs_error) return fail(*s_.configs_error);
    return s_.configs;
  }
  Result<DefaultConfig> default_config() const override {
    if (s_.default_config_error) return fail(*s_.default_config_error);
    return s_.default_config;
  }
  Result<std::unique_ptr<Stream>> build_output(const StreamParams& params,
                                               std::unique_ptr<OutputCallbacks> cb) override {
    // Fails before anything is registered, so a refused build uses up no id and does not raise
    // outputs_built. The callbacks are destroyed with cb.
    if (s_.build_error) return fail(*s_.build_error);
    std::lock_guard lock(reg_->m);
    int id = reg_->next_id++;
    ++reg_->outputs_built;
    FakeHost::Registry::Live live;
    // The two flags are running and loopback: a new stream is stopped until play, and its counters
    // start at 0.
    live.info = {id, id_, params, false, false};
    // The raw pointer has to be taken before cb is moved into the stream below. The callbacks stay
    // at the same address, so it remains valid.
    live.output = cb.get();
    reg_->live.emplace(id, live);
    return std::unique_ptr<Stream>(
        new FakeStream(reg_, id, s_.play_error, s_.pause_error, std::move(cb), nullptr));
  }
  // Works like build_output, except that the stream is marked as loopback, registers capture
  // callbacks and is not counted in outputs_built.
  Result<std::unique_ptr<Stream>> build_loopback(const StreamParams& params,
                                                 std::unique_ptr<CaptureCallbacks> cb) override {
    if (s_.build_error) return fail(*s_.build_error);
    std::lock_guard lock(reg_->m);
    int id = reg_->next_id++;
    FakeHost::Registry::Live live;
    live.info = {id, id_, params, false, true};
    live.capture = cb.get();
    reg_->live.emplace(id, live);
    return std::unique_ptr<Stream>(
        new FakeStream(reg_, id, s_.play_error, s_.pause_error, nullptr, std::move(cb)));
  }

 private:
  std::shared_ptr<FakeHost::Registry> reg_;
  std::string id_;
  FakeHost::DeviceScript s_;
};

}  // namespace

FakeHost::FakeHost() : reg_(std::make_shared<Registry>()) {}

FakeHost::DeviceScript FakeHost::server_device(std::string name, std::uint32_t rate,
                                               std::uint16_t channels) {
  DeviceScript s;
  s.name = std::move(name);
  // One range per format, with equal lowest and highest rate, so any other rate finds no exact
  // match.
  for (auto f : {SampleFormat::F32, SampleFormat::I32, SampleFormat::I16})
    s.configs.push_back(ConfigRange{channels, rate, rate, f, ConfigRange::Frames{64, 65536}});
  s.default_config = {channels, rate, SampleFormat::F32};
  return s;
}

std::unique_ptr<Device> FakeHost::default_output() {
  std::lock_guard lock(reg_->m);
  // Counted before the checks, so lookups that find no device count too.
  ++reg_->default_lookups;
  if (!reg_->default_id) return nullptr;
  auto it = reg_->devices.find(*reg_->default_id);
  if (it == reg_->devices.end()) return nullptr;
  return std::make_unique<FakeDevice>(reg_, it->first, it->second);
}

// An id that already exists has its script replaced. Streams already built keep running with the
// play and pause errors they were given.
void FakeHost::add_device(const std::string& id, DeviceScript script) {
  std::lock_guard lock(reg_->m);
  reg_->devices[id] = std::move(script);
}
void FakeHost::update_device(const std::string& id, DeviceScript script) { add_device(id, std::move(script)); }

// The id is not checked here; one without a device makes default_output return null.
void FakeHost::set_default(std::optional<std::string> id) {
  std::lock_guard lock(reg_->m);
  reg_->default_id = std::move(id);
}

std::vector<FakeHost::StreamInfo> FakeHost::streams() const {
  std::lock_guard lock(reg_->m);
  std::vector<StreamInfo> out;
  for (auto& [id, l] : reg_->live) out.push_back(l.info);
  return out;
}

int FakeHost::outputs_built() const {
  std::lock_guard lock(reg_->m);
  return reg_->outputs_built;
}

int FakeHost::default_lookups() const {
  std::lock_guard lock(reg_->m);
  return reg_->default_lookups;
}

std::vector<float> FakeHost::pump(std::size_t frames) {
  std::lock_guard lock(reg_->m);
  Registry::Live* target = nullptr;
  for (auto& [id, l] : reg_->live)
    if (l.output && l.info.running) target = &l;
  if (!target) return {};
  const auto& p = target->info.params;
  // Callbacks count samples, not frames: 480 frames on two channels ask for 960.
  std::size_t n = frames * p.channels;
  std::vector<float> out(n);
  std::size_t filled = 0;
  switch (p.format) {
    case SampleFormat::F32:
      // The answer is capped at n, so a callback that claims more than it was asked for cannot
      // make the result longer than the buffer.
      filled = std::min(target->output->on_data(out.data(), n), n);
      break;
    case SampleFormat::I32: {
      std::vector<std::int32_t> raw(n);
      filled = std::min(target->output->on_data(raw.data(), n), n);
      // Divides as double, since a float cannot hold every 32-bit integer exactly. The lowest
      // value gives -1; the highest rounds to 1.
      for (std::size_t i = 0; i < filled; ++i) out[i] = static_cast<float>(raw[i] / 2147483648.0);
      break;
    }
    case SampleFormat::I16: {
      std::vector<std::int16_t> raw(n);
      filled = std::min(target->output->on_data(raw.data(), n), n);
      for (std::size_t i = 0; i < filled; ++i) out[i] = static_cast<float>(raw[i] / 32768.0);
      break;
    }
  }
  // A short fill is all the server gets: nothing is padded behind it.
  out.resize(filled);
  return out;
}

void FakeHost::feed_capture(const std::vector<float>& samples) {
  std::lock_guard lock(reg_->m);
  for (auto& [id, l] : reg_->live)
    if (l.capture && l.info.running) l.capture->on_data(samples.data(), samples.size());
}

// Unlike pump and feed_capture, this does not look at the running flag, so stopped streams get the
// error as well.
void FakeHost::fail_streams(StreamErrorKind kind, const std::string& text) {
  std::lock_guard lock(reg_->m);
  StreamError e{kind, text};
  for (auto& [id, l] : reg_->live) {
    if (l.output) l.output->on_error(e);
    if (l.capture) l.capture->on_error(e);
  }
}

}  // namespace nuvra::audio::output
