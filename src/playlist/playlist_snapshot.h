#pragma once
// The queue's content as every reader sees it (command answers, `playlist:changed`), and the
// payload of `playlist:current`.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "playlist/records/entry.h"

namespace nuvra {

struct PlaylistSnapshot {
  std::vector<Entry> entries;
  std::optional<std::size_t> current;  // below entries.size() when present
  std::optional<std::string> name;     // never empty or blank

  bool operator==(const PlaylistSnapshot&) const = default;
};

struct PlaylistCurrent {
  std::optional<std::size_t> current;
  std::optional<std::string> path;  // the entry at `current`, when that index is in range
};

// The current index of a snapshot with the path of its entry (null when out of range).
PlaylistCurrent current_of(const PlaylistSnapshot& s);

// {"entries", "current", "name"}; absent values as null.
Json to_json(const PlaylistSnapshot& s);
// The compact text of to_json(s), written directly: a `playlist:changed` of a long queue goes out
// once per batch of an added folder. Fails when a text is not valid UTF-8.
Result<std::string> to_json_text(const PlaylistSnapshot& s);
// {"current", "path"}.
Json to_json(const PlaylistCurrent& c);

// The texts of a queue that grows at its end, as the folder worker sends it after every batch:
// each text is the one of to_json_text, but the entries the previous snapshot ended with are not
// written again when the new snapshot starts with all of them (else the whole text is written).
class GrowingSnapshotText {
 public:
  // Takes the snapshot over and keeps it to compare the next one with.
  Result<std::string> text(PlaylistSnapshot s);

 private:
  PlaylistSnapshot last_;
  std::string entries_;  // the text of last_ up to its last entry: "{\"entries\":[...,{...}"
};

}  // namespace nuvra
