#pragma once
// The analysis cache: one folder per separated state of a track under the local data folder.
// Plain functions over the folder tree; nothing here creates the root, writes an entry or logs.
//
//   root/<key>/meta.json                 the entry's Analysis (written by the add-on)
//   root/<key>/<generation>/stem-<i>.pcm one file per stem: s16le stereo, `frames` × 4 bytes
//   root/anything else                   not an entry (the samples files lie here)
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "deconstruct/cache/analysis.h"

namespace nuvra::deconstruct {

namespace fs = std::filesystem;

// The add-on's own data (its model files): <roaming data>/deconstruct.
std::optional<fs::path> stem_data_dir();
// The cache root: <local data>/deconstruct.
std::optional<fs::path> stem_cache_dir();

// The first 24 hex digits of SHA-256("v2|" path "|" size "|" mtime ns "|" engine); none when
// the file's metadata cannot be read or it was last modified before 1970. `path` is the queue's
// path text; the file it names is opened as its bytes.
std::optional<std::string> cache_key(std::string_view path, std::string_view engine);

// root/key/generation/"stem-<i>.pcm" (an empty generation adds nothing).
fs::path stem_path(const fs::path& root, std::string_view key, std::string_view generation, std::size_t i);

// The entry when meta.json reads, every stem file has exactly frames × 4 bytes and, when the
// track's rate is given, the stems are at that rate (the mixer plays stem frame n at track frame
// n: other rates would play at the wrong speed).
std::optional<Analysis> read_cache_entry(const fs::path& root, std::string_view key,
                                         std::optional<std::uint32_t> track_rate = std::nullopt);

// The same checks as read_cache_entry, naming the first that fails: `entry` for a playable
// entry; otherwise `problem` says what is wrong with it in words for the user, and is empty when
// there is no meta.json at all (the track was simply not analysed).
struct EntryCheck {
  std::optional<Analysis> entry;
  std::string problem;
};
EntryCheck check_cache_entry(const fs::path& root, std::string_view key,
                             std::optional<std::uint32_t> track_rate = std::nullopt);

// Bytes under a folder as its listings report them; links are counted, never followed; what
// cannot be listed counts 0.
std::uint64_t dir_size(const fs::path& folder);

// Deletes root/key, or the whole root without a key; failures are ignored.
void remove_cache_path(const fs::path& root, const std::optional<std::string>& key);

// Deletes the samples files (".input-<hex>.f32") lying in the root: what an analysis cut short
// by the player's end left behind. Only while no analysis runs: at start and at exit.
void remove_samples_files(const fs::path& root);

// frames × 4 for a stem file, none on overflow.
std::optional<std::uint64_t> stem_file_bytes(std::uint64_t frames);

}  // namespace nuvra::deconstruct
