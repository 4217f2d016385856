#pragma once
// How changes of the queue reach the windows and the state file. Every emitter runs after the
// queue lock was released. A failed broadcast is logged as a warning and never fails the caller.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "playlist/playlist.h"

namespace nuvra {

inline constexpr const char* kPlaylistLog = "nuvra_lib::playlist";

// Broadcasts an event; when its payload cannot be sent, logs `failure_text` followed by the cause
// at warning level under `log_target`.
void broadcast_logged(App& app, const std::string& event, const Json& payload, const std::string& failure_text,
               const char* log_target);

// Appends, broadcasts `playlist:changed` with the snapshot of the append, then asks for a save.
// Answers the index of the first appended entry (0 when the queue is unavailable: then nothing is
// sent).
std::size_t append_entries(App& app, std::vector<Entry> entries);

// `playlist:changed` with a fresh snapshot; no save.
void emit_playlist_changed(App& app);

// With a snapshot: save request, then `playlist:changed` with it; answers it. Without one (the
// queue is unavailable): answers the empty snapshot and does neither.
PlaylistSnapshot emit_playlist_changed_and_save(App& app, std::optional<PlaylistSnapshot> snapshot);

// `playlist:changed` with the caller's snapshot; no save.
void emit_playlist_snapshot(App& app, const PlaylistSnapshot& snapshot);
// The same for a queue that grows by batches: `text` writes only what the last batch added.
void emit_playlist_snapshot(App& app, PlaylistSnapshot snapshot, GrowingSnapshotText& text);

// `playlist:rejected` with the count; nothing for 0.
void emit_playlist_rejected(App& app, std::size_t count);

// After a move: `playlist:current`, save request, then `playlist:play` with the chosen entry (or
// the log line that there was nowhere to go). Without a snapshot: the empty snapshot, nothing sent.
PlaylistSnapshot emit_playlist_move(App& app, MoveResult move);

}  // namespace nuvra
