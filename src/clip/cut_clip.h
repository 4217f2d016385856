#pragma once
// Cutting the current track: the clip file beside the source, then its queue entry after the
// source (and after earlier clips of the same source).
#include <string>

#include "app/core/app.h"
#include "clip/packet_reader.h"
#include "common/result.h"
#include "playlist/playlist_snapshot.h"

namespace nuvra {

// The clip's path; on failure no clip file remains.
Result<std::string> cut_file(const std::string& source, double start, double end,
                             const ClipPacketOpener& open);

// The queue after the insertion; emits `playlist:changed` and asks for a save. Every failure
// leaves the queue unchanged (a clip that was written but could not be queued stays on disk).
Result<PlaylistSnapshot> cut_clip(App& app, double start, double end, const ClipPacketOpener& open);

// Provides the ClipCutter port that `playlist_cut` uses, reading packets through `open`.
void install_clip_cutter(App& app, ClipPacketOpener open);

}  // namespace nuvra
