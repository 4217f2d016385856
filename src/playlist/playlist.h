#pragma once
// The play queue: one shared object guarding the entries, the current index and the name of the
// remote list the queue was last filled from. Every operation holds the lock only to copy or change
// the record; none broadcasts or asks for a save (see queue_events.h for that).
//
// Once a locked section ends abnormally the queue is unavailable for the rest of the run: readers
// get the empty snapshot, writers drop their input.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "playlist/guarded.h"
#include "playlist/playlist_snapshot.h"
#include "playlist/shuffle.h"

namespace nuvra {

// What a move (next, previous, select) hands to emit_playlist_move: the chosen entry and the
// snapshot after the move; no snapshot when the queue is unavailable.
struct MoveResult {
  std::optional<Entry> chosen;
  std::optional<PlaylistSnapshot> snapshot;
};

class Playlist {
 public:
  explicit Playlist(ShuffleClock clock = system_shuffle_clock()) : clock_(std::move(clock)) {}

  // A full copy; the empty snapshot when the queue is unavailable.
  PlaylistSnapshot snapshot() const;
  // A full copy, or none when the queue is unavailable. Whoever mirrors the queue into a library
  // list uses this, so that a queue that cannot be read never overwrites the user's list.
  std::optional<PlaylistSnapshot> try_snapshot() const;

  // Appends and answers the snapshot taken under the same lock; none (entries dropped) when
  // unavailable.
  std::optional<PlaylistSnapshot> append(std::vector<Entry> entries);
  // The entries become the whole queue; `current` is kept only when it is below the new length;
  // the name is cleared.
  void replace(std::vector<Entry> entries, std::optional<std::size_t> current);
  // Trimmed of Unicode white space; empty or absent clears the name.
  void set_name(std::optional<std::string> name);
  // Every entry whose path equals `path` byte for byte takes the title.
  void retitle(const std::string& path, const std::string& title);

  // The moves and edits of the queue commands; see navigation.h.
  MoveResult advance(int step, bool shuffle, bool repeat);
  MoveResult select(std::size_t index);
  std::optional<PlaylistSnapshot> remove(std::size_t index);
  std::optional<PlaylistSnapshot> clear();

  // Runs f on the locked record, for the few callers that change it in their own way (the clip
  // cutter inserts its clip beside the current entry). None when unavailable.
  template <class F>
  auto edit(F&& f) {
    return data_.with(std::forward<F>(f));
  }

 private:
  ShuffleClock clock_;
  mutable Guarded<PlaylistSnapshot> data_;
};

}  // namespace nuvra
