#pragma once
// Which image beside an audio file is its cover: an image with the audio file's own name, else the
// best-ranked conventional cover name, else the only image in the folder.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuvra {

// Images larger than this are not covers (and are not counted): 12 MiB.
inline constexpr std::uint64_t kMaxCoverBytes = 12'582'912;

struct FolderEntry {
  std::string name;     // the entry's file name, as the listing gives it
  std::uint64_t size;   // bytes, as the listing gives them
};

// Rank of a lower-cased stem among the cover names ("cover" 0 … "art" 7); nothing for other names.
std::optional<int> cover_name_rank(const std::string& lower_stem);

// "image/png", "image/gif", "image/bmp", "image/webp", "image/avif", else "image/jpeg".
std::string cover_mime_type(const std::string& lower_extension);

// Full Unicode lower-casing, invalid bytes shown as U+FFFD first.
std::string lower_text(const std::string& text);

// The index of the chosen entry in listing order, or nothing.
std::optional<std::size_t> choose_cover(const std::string& audio_stem,
                                        const std::vector<FolderEntry>& listing);

}  // namespace nuvra
