#include "deconstruct/install.h"

#include <memory>

#include "audio/engine/engine.h"
#include "deconstruct/cache/analysis_cache.h"
#include "deconstruct/commands.h"
#include "deconstruct/deconstruct.h"
#include "deconstruct/request.h"
#include "platform/child_process.h"

namespace nuvra {

Result<void> install_deconstruct(Install& in) {
  // The add-on's pipes: a write to an add-on that has gone must fail, not end the player.
  platform::ignore_sigpipe();
  in.app.manage(std::make_shared<Deconstruct>());
  // Samples files of analyses that a previous run did not live to finish.
  if (auto cache = deconstruct::stem_cache_dir()) deconstruct::remove_samples_files(*cache);
  register_deconstruct_commands(in.commands);
  in.app.provide(audio::TrackLoaded{.loaded = [](App& app, const std::string& path) {
    deconstruct::track_loaded(app, path);
  }});
  return {};
}

}  // namespace nuvra
