/*
 * Copies the engine's shared state into a plain struct, then turns such a struct into JSON without
 * touching the engine again. Values loaded while a track is changing may belong to different
 * moments.
 */
#include "audio/engine/audio_state.h"

#include <cmath>

#include "audio/engine/engine_shared.h"
#include "audio/engine/render.h"
#include "common/json_writer.h"

namespace nuvra::audio {

AudioState snapshot_of(const EngineShared& sh) {
  AudioState s;
  s.position = sh.position();
  s.duration = sh.duration();
  s.playing = sh.playing.load();
  s.finished = sh.finished.load();
  s.volume = sh.volume.load();
  s.balance = sh.balance.load();
  s.sample_rate = sh.sample_rate.load();
  s.source_rate = sh.source_rate.load();
  s.channels = sh.channels.load();
  s.underruns = sh.underruns.load();
  // The neutrality check runs only when native is set, and it looks at the shared state itself,
  // not at the copies already in s.
  s.transparent = sh.native.load() && is_neutral(sh);
  return s;
}

Json to_json(const AudioState& s) {
  // A non-finite position or duration becomes null, so the key stays present.
  auto f64 = [](double v) -> Json { return std::isfinite(v) ? Json(v) : Json(nullptr); };
  Json j = Json::object();
  j["position"] = f64(s.position);
  j["duration"] = f64(s.duration);
  j["playing"] = s.playing;
  j["finished"] = s.finished;
  j["volume"] = json_f32(s.volume);
  j["balance"] = json_f32(s.balance);
  j["sample_rate"] = s.sample_rate;
  j["source_rate"] = s.source_rate;
  j["channels"] = s.channels;
  j["underruns"] = s.underruns;
  j["transparent"] = s.transparent;
  return j;
}

}  // namespace nuvra::audio
