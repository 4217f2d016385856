#pragma once
// What the state file takes from, and gives back to, the features it gathers: the queue, the
// library, the audio engine, the skins and the window group. The owners set these at start-up;
// a save with a link unset keeps that part's value from the previous file, and a restore with a
// link unset leaves that part alone, so the state file never loses what a missing part holds.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "library/favorite.h"
#include "library/node.h"
#include "playlist/entry.h"
#include "windows/layouts.h"

namespace nuvra {

struct Persisted;

struct QueueState {
  std::vector<Entry> entries;
  std::optional<std::uint64_t> current;
};

struct LibraryState {
  std::vector<Node> nodes;
  std::vector<Favorite> favorites;
  std::optional<std::uint64_t> active;
};

struct EqValues {
  bool on = false;
  float preamp = 0.0f;
  std::vector<float> gains;        // dB
  std::vector<float> frequencies;  // Hz
  std::vector<float> qualities;
};

struct StateLinks {
  // --- the queue ---
  // None when the queue cannot be read: the save then keeps the stored queue.
  std::function<std::optional<QueueState>()> queue;
  // Replaces the queue; the index survives only when it is below the number of entries.
  std::function<void(std::vector<Entry>, std::optional<std::uint64_t>)> replace_queue;
  // --- the library ---
  // Writes the queue into the active list (dropped when no list is active).
  std::function<void(std::vector<Entry>)> store_playlist;
  // None when the library cannot be read: the save then keeps the stored lists.
  std::function<std::optional<LibraryState>()> library;
  // The restore of the tree, the active id, the id counter, the default list (holding `queue`
  // when the tree is empty) and the favourites, each through the library's own rules.
  std::function<void(const LibraryState& stored, const std::vector<Entry>& queue)> restore_library;
  std::function<void()> emit_library_changed;
  // Starts the worker that retitles local entries from their tags.
  std::function<void()> fix_tag_captions;
  // --- the audio engine ---
  // None without an engine: the save keeps the stored values.
  std::function<std::optional<std::pair<float, float>>()> volume_balance;
  std::function<void(float volume, float balance)> set_volume_balance;
  std::function<std::optional<EqValues>()> eq_state;
  // Equalizer::set with the stored lists and the on flag.
  std::function<void(const EqValues&)> set_eq;
  // The engine-side effects of the two audio switches at start-up (no save request).
  std::function<void(bool skip_silence, bool level_match)> set_engine_flags;
  // --- skins ---
  // None without the skin feature: the save keeps the stored id.
  std::function<std::optional<std::string>()> active_skin_id;
  std::function<void(const std::optional<std::string>& id)> restore_skin;
  // --- windows ---
  // Moves the main window to the stored position when it lies on a monitor and records the
  // anchor for the placement of re-opened windows.
  std::function<void(const std::optional<MainLayout>& stored)> restore_main_position;
  // Re-opens the auxiliary windows that were open, places them, clears the anchor, brings the
  // group on screen and focuses the main window.
  std::function<void(const Persisted& stored)> reopen_windows;
};

}  // namespace nuvra
