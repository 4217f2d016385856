/*
 * Changes and copies the queue inside lambdas that run under the lock of data_. A snapshot
 * answered by a change is copied in the same locked section, so it shows that change and not a
 * later one from another thread. The operations here leave the current index either absent or
 * below the number of entries.
 */
#include "playlist/playlist.h"

#include "tags/files/text.h"

namespace nuvra {

PlaylistSnapshot Playlist::snapshot() const { return try_snapshot().value_or(PlaylistSnapshot{}); }

std::optional<PlaylistSnapshot> Playlist::try_snapshot() const {
  return data_.with([](PlaylistSnapshot& q) { return q; });
}

std::optional<PlaylistSnapshot> Playlist::append(std::vector<Entry> entries) {
  return data_.with([&](PlaylistSnapshot& q) {
    q.entries.insert(q.entries.end(), std::make_move_iterator(entries.begin()),
                     std::make_move_iterator(entries.end()));
    return q;
  });
}

void Playlist::replace(std::vector<Entry> entries, std::optional<std::size_t> current) {
  data_.with([&](PlaylistSnapshot& q) {
    q.entries = std::move(entries);
    // Checked after the entries have moved in, so against the new length: with 3 entries an index
    // of 2 stays and 3 becomes none.
    q.current = (current && *current < q.entries.size()) ? current : std::nullopt;
    q.name.reset();
  });
}

void Playlist::set_name(std::optional<std::string> name) {
  // Stays absent for a missing or blank name, which then clears the stored one.
  std::optional<std::string> trimmed;
  if (name) {
    std::string t = trim_unicode(*name);
    if (!t.empty()) trimmed = std::move(t);
  }
  data_.with([&](PlaylistSnapshot& q) { q.name = std::move(trimmed); });
}

void Playlist::retitle(const std::string& path, const std::string& title) {
  data_.with([&](PlaylistSnapshot& q) {
    for (auto& e : q.entries)
      if (e.path == path) e.title = title;
  });
}

MoveResult Playlist::advance(int step, bool shuffle, bool repeat) {
  // When the queue is unavailable the lambda does not run and both fields stay absent;
  // emit_playlist_move tells that case by the absent snapshot.
  MoveResult m;
  data_.with([&](PlaylistSnapshot& q) {
    m.chosen = advance_current(q, step, shuffle, repeat, clock_);
    m.snapshot = q;
  });
  return m;
}

MoveResult Playlist::select(std::size_t index) {
  MoveResult m;
  data_.with([&](PlaylistSnapshot& q) {
    // An index past the end keeps the current entry and chooses nothing, but the snapshot is still
    // answered.
    if (index < q.entries.size()) {
      q.current = index;
      m.chosen = q.entries[index];
    }
    m.snapshot = q;
  });
  return m;
}

std::optional<PlaylistSnapshot> Playlist::remove(std::size_t index) {
  return data_.with([&](PlaylistSnapshot& q) {
    if (index < q.entries.size()) {
      q.entries.erase(q.entries.begin() + static_cast<std::ptrdiff_t>(index));
      // The current index follows its entry: from 3, removing 1 makes it 2, removing 5 leaves it
      // at 3, and removing 3 itself leaves no current entry.
      if (q.current) {
        if (*q.current == index)
          q.current.reset();
        else if (*q.current > index)
          --*q.current;
      }
    }
    return q;
  });
}

std::optional<PlaylistSnapshot> Playlist::clear() {
  return data_.with([](PlaylistSnapshot& q) {
    q.entries.clear();
    q.current.reset();
    return q;
  });
}

}  // namespace nuvra
