#include "library/library_hooks.h"

namespace nuvra {

void clear_loaded_marks(App& app) {
  const LibraryHooks* hooks = app.try_state<LibraryHooks>();
  if (!hooks) return;
  if (hooks->youtube_clear_loaded) hooks->youtube_clear_loaded(app);
  if (hooks->spotify_clear_loaded) hooks->spotify_clear_loaded(app);
}

void start_caption_fix(App& app) {
  const LibraryHooks* hooks = app.try_state<LibraryHooks>();
  if (hooks && hooks->start_caption_fix) hooks->start_caption_fix(app);
}

}  // namespace nuvra
