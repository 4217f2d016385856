#pragma once
// Loopback capture: what the system plays on its default output device feeds the analysis ring,
// so the visualisations follow audio that does not pass through the engine (embedded web
// players). One capture thread per successful listen; it owns its stream and waits for a stop.
#include <memory>
#include <mutex>
#include <optional>

#include "audio/engine/channel.h"
#include "audio/output/driver.h"
#include "common/result.h"

namespace nuvra::audio {

struct EngineShared;

// The capture stream's data callback: each frame of `channels` samples becomes one ring sample,
// the mean of its channels (a shorter trailing group counts as a frame, divided by `channels`).
void feed_capture(EngineShared& shared, std::size_t channels, const float* samples, std::size_t count);

// Opens and starts the capture stream on the default output device's monitor.
Result<std::unique_ptr<output::Stream>> open_capture(const std::shared_ptr<EngineShared>& shared,
                                                     output::Host& host);

// The engine's listener slot.
class Loopback {
 public:
  struct Stop {};
  // Starts a capture unless one is running; waits for the capture thread's answer.
  Result<void> listen(const std::shared_ptr<EngineShared>& shared,
                      const std::shared_ptr<output::Host>& host);
  // Tells a running capture to stop; clears `listening` and the ring. Never fails.
  void unlisten(EngineShared& shared);

 private:
  std::mutex m_;
  std::optional<Sender<Stop>> stop_;
};

}  // namespace nuvra::audio
