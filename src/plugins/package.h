#pragma once
// Unpacking a verified add-on package into its hidden install folder, straight from the bytes in
// memory, refusing whatever could land outside the folder or be more than plain files.
#include <string>

#include "common/result.h"
#include "unpack/staging.h"

namespace nuvra::plugins {

inline constexpr std::uint64_t kMaxEntries = 64;
inline constexpr std::uint64_t kMaxUnpacked = 160u << 20;

// Every entry in central-directory order: folders made, files written with mode 0644 (nothing
// from the archive's modes, attributes or times is applied). Names are read with "\" as "/";
// a root, a drive or network prefix or a ".." above the top is refused. Errors:
//   "uszkodzona paczka dodatku: {}", "paczka dodatku ma za dużo plików" (over 64 entries, before
//   anything is written), "paczka dodatku zawiera niebezpieczną ścieżkę", "paczka dodatku
//   zawiera dowiązanie", "nie mogę zapisać dodatku: {}", "nie mogę rozpakować dodatku: {}",
//   "dodatek po rozpakowaniu jest za duży" (over 160 MiB in all), and the file system's text alone
//   when a folder cannot be made.
Result<void> unpack_package(std::string bytes, unpack::StagingFolder& into);

}  // namespace nuvra::plugins
