/*
 * Fetches each port anew on every call and runs the function it holds then.
 */
#include "library/library_hooks.h"

namespace nuvra {

void clear_loaded_marks(App& app) {
  app.port<YoutubeQueueMark>().clear(app);
  app.port<SpotifyQueueMark>().clear(app);
}

void start_caption_fix(App& app) { app.port<CaptionFixing>().start(app); }

}  // namespace nuvra
