#pragma once
// The ports of calls from the library into features built on top of it: the account services
// forget which of their lists is in the queue, and the tag feature re-reads the captions of an
// activated list. Each does nothing until its feature provides it.
#include <functional>

#include "app/core/app.h"

namespace nuvra {

// Provided by the tag feature.
struct CaptionFixing {
  std::function<void(App&)> start = [](App&) {};
};

// Provided by each account service: the queue no longer holds its list.
struct YoutubeQueueMark {
  std::function<void(App&)> clear = [](App&) {};
};
struct SpotifyQueueMark {
  std::function<void(App&)> clear = [](App&) {};
};

// Both account services, YouTube first, when the queue is taken over by another source.
void clear_loaded_marks(App& app);
void start_caption_fix(App& app);

}  // namespace nuvra
