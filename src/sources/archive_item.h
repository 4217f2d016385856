#pragma once
// An Internet Archive item as the list of its audio files: the files of the best playable format
// the item offers (MP3, then Ogg Vorbis, then FLAC), in track order, at most 300.
#include <optional>
#include <string>
#include <string_view>

#include "sources/search.h"

namespace nuvra::sources {

inline constexpr std::size_t kArchiveFiles = 300;

// 0 (MP3), 1 (Ogg Vorbis), 2 (FLAC), or none for a format that is not played.
std::optional<int> archive_format_rank(const Json& file);

// A file's item with the key it sorts by: its track number, or the largest finite double when
// the file has none that reads.
struct ArchiveEntry {
  double key;
  SourceItem item;
};

// None when no download address can be formed.
std::optional<ArchiveEntry> archive_file_item(std::string_view identifier, const Json& file, const std::string& host);

// True when `a` goes before `b`: track keys in the total order of doubles, then names compared
// after lower-casing.
bool archive_file_order(const ArchiveEntry& a, const ArchiveEntry& b);

// The items of an item's metadata reply.
Items archive_file_items(std::string_view identifier, const Json& metadata, const std::string& host);

Result<Items> load_archive_item(std::string_view identifier, const CatalogueSettings& settings);

}  // namespace nuvra::sources
