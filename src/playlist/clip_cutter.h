#pragma once
// The port through which `playlist_cut` reaches the clip cutter, which builds on the queue and is
// provided by its own feature at start-up.
#include <functional>

#include "app/core/app.h"
#include "app/core/command.h"
#include "common/result.h"
#include "playlist/playlist_snapshot.h"

namespace nuvra {

struct ClipCutter {
  // Cuts the current track between the two times (seconds), inserts the clip and answers the
  // snapshot, or the cutter's Polish error text.
  std::function<Result<PlaylistSnapshot>(App& app, double start, double end)> cut =
      [](App&, double, double) -> Result<PlaylistSnapshot> {
    return fail(text_not_registered("playlist_cut", "cutter"));
  };
};

}  // namespace nuvra
