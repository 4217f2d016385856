#pragma once
// The five queue commands that move through and edit the queue. Each answers the snapshot after
// its change and sends its events and save request in the fixed order: moves `playlist:current`,
// save, `playlist:play`; edits save, `playlist:changed`.
#include <cstddef>

#include "app/core/app.h"
#include "playlist/playlist_snapshot.h"

namespace nuvra {

// The user's shuffle and repeat flags, read once before the move.
struct PlaybackModes {
  bool shuffle = false;
  bool repeat = false;
};

PlaylistSnapshot playlist_next(App& app, PlaybackModes modes);
PlaylistSnapshot playlist_previous(App& app, PlaybackModes modes);
PlaylistSnapshot playlist_select(App& app, std::size_t index);
PlaylistSnapshot playlist_remove(App& app, std::size_t index);
PlaylistSnapshot playlist_clear(App& app);

}  // namespace nuvra
