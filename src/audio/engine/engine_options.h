#pragma once
// What the engine is built with. The program uses the defaults; tests pass a fake sound server
// and shorter waits.
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "audio/http/http_source.h"
#include "audio/output/driver.h"
#include "common/result.h"

namespace nuvra::audio {

struct EngineOptions {
  // The sound server; none: PulseAudio.
  std::shared_ptr<output::Host> host;
  // How long Engine::load waits for the audio thread's answer.
  std::chrono::milliseconds load_timeout{30'000};
  // The audio thread looks for a changed default device after this long without a command.
  std::chrono::milliseconds device_watch{500};
  // How long the audio thread waits for the decoder to confirm a seek.
  std::chrono::milliseconds seek_confirm{300};
  // How long the decoder waits for the device callback to drop the ring after a seek.
  std::chrono::milliseconds seek_ack_wait{200};
  // The prefill wait at a track start: up to `prefill_tries` sleeps of `prefill_sleep`.
  int prefill_tries = 100;
  std::chrono::milliseconds prefill_sleep{5};
  // Time-outs of HTTP streams (the abort flag is each track's own).
  HttpOptions http;
  // Starts a track's decoder thread; a test may make it fail. Default: std::thread.
  std::function<Result<std::thread>(std::function<void()>)> start_decoder;
};

}  // namespace nuvra::audio
