#pragma once
// The hook through which `playlist_cut` reaches the clip cutter, which builds on the queue and is
// registered by its own feature at start-up.
#include <functional>

#include "app/core/app.h"
#include "common/result.h"
#include "playlist/playlist_snapshot.h"

namespace nuvra {

struct ClipCutter {
  // Cuts the current track between the two times (seconds), inserts the clip and answers the
  // snapshot, or the cutter's Polish error text.
  std::function<Result<PlaylistSnapshot>(App& app, double start, double end)> cut;
};

}  // namespace nuvra
