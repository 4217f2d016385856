#pragma once
// Copying one open file into another without holding it in memory: a clone of the same blocks
// where the file system shares them, else the data ranges one after another (holes stay holes),
// in the kernel where it can. Lengths and offsets are 64-bit all the way.
#include <cstdint>

#include "common/result.h"

namespace nuvra {

// Makes `to` (empty, open for writing) a copy of the first `length` bytes of `from`. The error
// text is the system's description of the failing step.
Result<void> copy_file_contents(int from, int to, std::uint64_t length);

}  // namespace nuvra
