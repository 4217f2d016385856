#include "audio/install.h"

#include "audio/commands.h"
#include "audio/decode/file_track.h"
#include "audio/engine/engine.h"
#include "audio/visual_push.h"
#include "state/state_store.h"
#include "tags/files/container_tags.h"

namespace nuvra {

using audio::Engine;

StatePart audio_state_part(App& app) {
  StatePart part;
  part.save = [&app](Persisted& p) {
    Engine* e = app.try_state<Engine>();
    if (!e) return;
    const auto s = e->snapshot();
    p.volume = s.volume;
    p.balance = s.balance;
    const audio::EqState eq = e->eq_state();
    p.eq_on = eq.on;
    p.eq_preamp = eq.preamp;
    p.eq_bands.assign(eq.gains.begin(), eq.gains.end());
    p.eq_frequencies.assign(eq.bands.begin(), eq.bands.end());
    p.eq_qualities.assign(eq.qualities.begin(), eq.qualities.end());
  };
  part.restore = [&app](const Persisted& p) {
    Engine* e = app.try_state<Engine>();
    if (!e) return;
    e->set_levels(p.volume, p.balance);
    e->set_eq(p.eq_preamp, p.eq_bands, p.eq_frequencies, p.eq_qualities);
    e->set_eq_on(p.eq_on);
    // The engine's side of the two switches; the settings keep their own copy.
    e->set_skip_silence(p.skip_silence);
    e->set_level_match(p.level_match);
  };
  return part;
}

Result<void> install_audio(Install& in) {
  auto engine = Engine::create();
  if (!engine) return engine.take_error();
  // Pages that read the state only while they show it hear the end of a track at once.
  App& app = in.app;
  (*engine)->on_track_end([&app] { app.emit("audio:transport", Json("end")); });
  (*engine)->on_moved([&app] { app.emit("audio:transport", Json("moved")); });
  in.app.manage(std::move(engine).value());
  auto push = std::make_shared<audio::VisualPush>();
  // A reloaded page has not asked for anything yet.
  app.fw().on_new_page = [raw = push.get()](const std::string& label) { raw->unwatch(label); };
  in.app.manage(std::move(push));
  register_audio_commands(in.commands);
  add_state_part(in.app, audio_state_part(in.app));
  in.app.provide(ContainerTagReading{audio::container_metadata});
  return {};
}

}  // namespace nuvra
