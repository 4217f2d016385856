#pragma once
// A skin on its way into the skins folder: its files as (plain file name, bytes), read from a
// folder the user picked or from a ZIP package, and the limits both readers share.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace nuvra::unpack {
class ZipArchive;
}

namespace nuvra::skins {

using SkinFiles = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::size_t kMaxSkinFiles = 32;                  // skin.json included
inline constexpr std::uint64_t kSkinJsonLimit = 256u << 10;       // 262,144 bytes
inline constexpr std::uint64_t kSkinFileLimit = 4u << 20;         // 4,194,304 bytes
inline constexpr std::uint64_t kSkinPackageLimit = 20u << 20;     // 20,971,520 bytes in all

// A path (name with "/" between folders) and its size, as a reader found it.
struct SkinPathEntry {
  std::string path;
  std::uint64_t size = 0;
};

// The entry whose last component is exactly "skin.json" with the fewest "/" in its path; among
// equally shallow ones the earliest. None when no entry qualifies ("Skin.json" does not).
std::optional<std::size_t> shallowest_skin_json(const std::vector<SkinPathEntry>& entries);

// The limit of a file the readers take: 256 KiB for "skin.json", 4 MiB for a name whose
// extension has an image or font MIME type, none (skip it) for anything else.
std::optional<std::uint64_t> skin_file_limit(std::string_view file_name);

// The files of a skin folder the user picked (not recursive; links, sub-folders and names that
// are not UTF-8 skipped). Errors: "nie mogę odczytać katalogu: {}", "w paczce nie ma pliku
// skin.json", "plik {} jest za duży", "paczka ze skórką jest za duża", "nie mogę odczytać {}: {}".
Result<SkinFiles> read_skin_folder(const std::string& folder);

// The files of a ZIP package file: "nie mogę otworzyć paczki: {}", "to nie jest poprawna paczka
// ZIP: {}", then the errors of read_skin_package.
Result<SkinFiles> read_skin_zip(const std::string& path);

// The files beside the shallowest skin.json of an open package. Entries with unsafe names
// (absolute, climbing out, a NUL), links and folders are passed over; a name given twice refuses
// the package. Errors: "uszkodzona paczka: {}", "w paczce nie ma pliku skin.json", "plik {} jest
// za duży", "paczka ze skórką jest za duża", "nie mogę rozpakować {}: {}".
Result<SkinFiles> read_skin_package(const unpack::ZipArchive& archive);

}  // namespace nuvra::skins
