/*
 * A listen starts a detached thread, which opens the stream and reports back through a promise
 * before it settles down to wait for a stop. Meanwhile the stream's callback pushes mixed-down
 * samples into the shared ring. The `listening` flag and the ring in EngineShared are the state
 * that both sides touch, and both the thread and unlisten clear them.
 */
#include "audio/loopback/loopback.h"

#include <future>
#include <system_error>
#include <thread>

#include "audio/engine/engine_shared.h"
#include "platform/log.h"

namespace nuvra::audio {
namespace {

constexpr const char* kLog = "nuvra_lib::audio::loopback";

class CaptureFeed : public output::CaptureCallbacks {
 public:
  CaptureFeed(std::shared_ptr<EngineShared> shared, std::size_t channels)
      : shared_(std::move(shared)), channels_(channels) {}
  void on_data(const float* samples, std::size_t count) override {
    feed_capture(*shared_, channels_, samples, count);
  }
  void on_error(const output::StreamError& e) override {
    log::warn(kLog, "podsłuch wyjścia przerwany: " + e.text);
    // Only the flag drops here; the capture thread stays in its wait until a stop arrives or the
    // sender is gone.
    shared_->listening.store(false);
  }

 private:
  std::shared_ptr<EngineShared> shared_;
  std::size_t channels_;
};

// Answers exactly once on either path, and before the wait: listen blocks on that answer while it
// holds its mutex.
void run_capture(std::shared_ptr<EngineShared> shared, std::shared_ptr<output::Host> host,
                 std::promise<Result<void>> reply, Receiver<Loopback::Stop> stop) {
  auto stream = open_capture(shared, *host);
  if (!stream) {
    reply.set_value(stream.take_error());
  } else {
    reply.set_value(Result<void>{});
    std::optional<Loopback::Stop> msg;
    stop.recv(msg);  // a stop message, or every stop sender gone
    // The stream goes before the flag and the ring are cleared, since a callback still running
    // would write into the ring again.
    stream->reset();
  }
  shared->listening.store(false);
  shared->clear_analysis();
}

}  // namespace

void feed_capture(EngineShared& sh, std::size_t channels, const float* samples, std::size_t count) {
  if (channels == 0 || count == 0) return;
  std::uint64_t pos = sh.analysis_pos.load(std::memory_order_relaxed);
  for (std::size_t start = 0; start < count; start += channels) {
    const std::size_t end = std::min(count, start + channels);
    float sum = 0;
    for (std::size_t i = start; i < end; ++i) sum += samples[i];
    // The mask wraps the ever-growing position and equals a modulo only while kAnalysisSize is a
    // power of two. A stereo frame of 0.5 and -0.1 is stored as 0.2.
    sh.analysis[pos & (kAnalysisSize - 1)].store(sum / static_cast<float>(channels));
    ++pos;
    // Published after the sample, so a reader that acquires this position also sees the sample
    // below it.
    sh.analysis_pos.store(pos, std::memory_order_release);
  }
}

Result<std::unique_ptr<output::Stream>> open_capture(const std::shared_ptr<EngineShared>& shared,
                                                     output::Host& host) {
  auto device = host.default_output();
  if (!device) return fail("brak domyślnego urządzenia wyjściowego");
  auto config = device->default_config();
  if (!config) return fail("nie znam ustawień wyjścia: " + config.error());
  if (config->format != output::SampleFormat::F32)
    return fail(std::string("nieobsługiwany format podsłuchu: ") + output::format_name(config->format));
  output::StreamParams params{config->channels, config->rate, output::SampleFormat::F32, std::nullopt};
  auto stream = device->build_loopback(params, std::make_unique<CaptureFeed>(shared, config->channels));
  if (!stream) return fail("nie mogę otworzyć podsłuchu: " + stream.error());
  if (auto r = (*stream)->play(); !r) return fail("nie mogę uruchomić podsłuchu: " + r.error());
  // Both stores wait until play has succeeded, so a failed start leaves them untouched; the rate
  // goes first, so whoever sees `listening` set finds the new rate.
  shared->sample_rate.store(config->rate);
  shared->listening.store(true);
  log::info(kLog, "podsłuch wyjścia: " + std::to_string(config->rate) + " Hz, " +
                      std::to_string(config->channels) + " kan.");
  return std::move(stream).value();
}

Result<void> Loopback::listen(const std::shared_ptr<EngineShared>& shared,
                              const std::shared_ptr<output::Host>& host) {
  std::lock_guard lock(m_);
  // A filled slot means success without a second stream.
  if (stop_) return {};
  auto [stop_tx, stop_rx] = make_channel<Stop>();
  std::promise<Result<void>> reply;
  auto answer = reply.get_future();
  try {
    std::thread(run_capture, shared, host, std::move(reply), std::move(stop_rx)).detach();
  } catch (const std::system_error& e) {
    return fail(std::string("nie mogę uruchomić wątku podsłuchu: ") + e.what());
  }
  Result<void> r = fail("wątek podsłuchu nie odpowiedział");
  try {
    // A promise destroyed without a value makes get throw future_error, which becomes an ordinary
    // error here.
    r = answer.get();
  } catch (const std::future_error&) {
    return fail("wątek podsłuchu nie odpowiedział");
  }
  if (!r) return r;  // the stop sender goes with this scope
  stop_.emplace(std::move(stop_tx));
  return {};
}

void Loopback::unlisten(EngineShared& shared) {
  {
    std::lock_guard lock(m_);
    if (stop_) {
      stop_->send(Stop{});
      stop_.reset();
    }
  }
  // The send does not wait for the detached thread to finish, so the flag and the ring are cleared
  // here at once.
  shared.listening.store(false);
  shared.clear_analysis();
}

}  // namespace nuvra::audio
