#pragma once
// The lyrics of the queue's current entry, dispatched by the kind of entry.
#include <string>

#include "app/core/app.h"
#include "common/result.h"
#include "lyrics/lrclib.h"
#include "lyrics/lyrics_sheet.h"

namespace nuvra::lyrics {

// "spotify:track:<letters and digits>" is looked up at the service with its first artist; any
// other path answers "not-found".
Result<LyricsSheet> lyrics_for_spotify(App& app, const std::string& path, const std::string& title,
                                       const LrclibSettings& settings);

// Blocks (files, the service): runs on the blocking pool.
Result<LyricsSheet> current_lyrics(App& app, const LrclibSettings& settings);

}  // namespace nuvra::lyrics
