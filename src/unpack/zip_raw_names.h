#pragma once
// The entry names of a ZIP archive's central directory as the bytes stand there. libzip turns a
// NUL inside a stored name into a space before anyone sees it, so "evil\0.png" would read as
// "evil .png" and pass every name check; only the raw bytes tell such an entry apart.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "common/result.h"

namespace nuvra::unpack {

// Reads `size` bytes at `offset` of the archive; fewer (or none) when they are not there.
using ReadAt = std::function<std::string(std::uint64_t offset, std::size_t size)>;

// The raw names that hold a NUL byte, by entry index (the central directory's order, which is
// libzip's). Empty when there are none or the directory cannot be found where the end record
// says (libzip then refuses the archive itself, or reads no entry this could hide). Error: "więcej
// niż jeden rekord końca katalogu" when the archive's tail holds two end records that each name
// a directory, since libzip might then read another directory than the one checked.
Result<std::map<std::uint64_t, std::string>> zip_names_with_nul(std::uint64_t archive_size, const ReadAt& read_at);

}  // namespace nuvra::unpack
