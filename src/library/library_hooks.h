#pragma once
// Calls from the library into features built on top of it, registered by start-up: the account
// services forget which of their lists is in the queue, and the tag feature re-reads the captions
// of an activated list. A hook left empty is skipped.
#include <functional>

#include "app/core/app.h"

namespace nuvra {

struct LibraryHooks {
  std::function<void(App&)> youtube_clear_loaded;
  std::function<void(App&)> spotify_clear_loaded;
  std::function<void(App&)> start_caption_fix;
};

// Both account services, YouTube first, when the queue is taken over by another source.
void clear_loaded_marks(App& app);
void start_caption_fix(App& app);

}  // namespace nuvra
