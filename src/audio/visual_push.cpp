/*
 * Sends spectrum and waveform frames to the watching windows from one shared timer. The first
 * watch starts the timer, each tick calls frame, and the timer stops when frame finds no watch
 * left or the engine is gone. Each window's entry in watches_ holds its own pacing: the in-flight
 * flag set on sending, cleared by the page's answer, and the count of silent frames.
 */
#include "audio/visual_push.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/core/app.h"
#include "audio/engine/engine.h"
#include "common/json_writer.h"

namespace nuvra::audio {
namespace {

// Below a thousandth the picture shows nothing (a value that is no number neither).
template <std::size_t N>
bool silent(const std::array<float, N>& values) {
  return std::none_of(values.begin(), values.end(), [](float v) { return std::fabs(v) >= 0.001f; });
}

}  // namespace

void VisualPush::watch(App& app, const std::string& label, VisualWatch what) {
  // A repeated call replaces the whole entry, so the frame, silence and in-flight state start
  // afresh.
  watches_[label] = Watch{what};
  if (ticking_) return;
  ticking_ = true;
  app.fw().every(kPeriod, [this, &app] {
    Engine* engine = app.try_state<Engine>();
    ticking_ = engine && frame(app, *engine);
    // The entries go with the timer; a later watch finds ticking_ false and starts a new one.
    if (!engine) watches_.clear();
    return ticking_;
  });
}

void VisualPush::unwatch(const std::string& label) { watches_.erase(label); }

bool VisualPush::frame(App& app, Engine& engine) {
  // Read once a frame, whichever windows want them.
  std::optional<std::array<float, kSpectrumBands>> spectrum;
  std::optional<std::array<float, kWaveformPoints>> wave;
  for (auto it = watches_.begin(); it != watches_.end();) {
    auto info = app.fw().window(it->first);
    if (!info) {
      it = watches_.erase(it);
      continue;
    }
    Watch& w = it->second;
    const std::string& label = it->first;
    // Advanced here because the checks below use continue; label and w stay valid, as they refer
    // to the map node.
    ++it;
    if (!info->visible || info->minimized) continue;
    const auto now = std::chrono::steady_clock::now();
    if (w.in_flight && now - w.sent < kTakenWithin) continue;
    if (w.what.spectrum && !spectrum) spectrum = engine.spectrum();
    if (w.what.waveform && !wave) wave = engine.waveform();
    const bool quiet_now = (!w.what.spectrum || silent(*spectrum)) && (!w.what.waveform || silent(*wave));
    w.silent = quiet_now ? w.silent + 1 : 0;
    // The 31st silent frame in a row is the first held back, about a second in at 33 ms each; one
    // loud frame resets the count.
    if (w.what.quiet && w.silent > kQuietAfter) continue;
    Json payload = Json::object();
    if (w.what.spectrum) payload["spectrum"] = json_f32_array(*spectrum);
    if (w.what.waveform) payload["waveform"] = json_f32_array(*wave);
    // Counts only frames that are sent: numbers 0, 3 and 6 carry the state, so a new watch gets it
    // at once.
    if (w.frames++ % kStateEvery == 0) payload["state"] = to_json(engine.snapshot());
    w.in_flight = true;
    w.sent = now;
    std::weak_ptr<VisualPush*> self = self_;
    app.emit_to_then(label, "audio:visual", payload, [self, label] {
      auto alive = self.lock();
      if (!alive) return;
      auto found = (*alive)->watches_.find(label);
      if (found != (*alive)->watches_.end()) found->second.in_flight = false;
    });
  }
  return !watches_.empty();
}

}  // namespace nuvra::audio
