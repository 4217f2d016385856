#pragma once
// The one way the program writes a file: the bytes go to "<target>.tmp", are flushed to the disk,
// and the temporary file is renamed over the target, so a reader sees the old or the whole new
// content and never a half-written file. A failure leaves the temporary file behind; the next
// successful write replaces it. Nothing is logged here: callers log with their own wording.
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace nuvra {

// The error text is the operating system's description of the failing step (strerror).
Result<void> write_atomic(const std::string& target, std::string_view bytes);

// The same for content that is made in the file rather than held in memory: `fill` gets the
// temporary file open for reading and writing (empty, at offset 0) and writes the content in it
// any way it likes; it must leave the descriptor open. A failure of `fill` is answered as it is,
// and the target stays untouched. The file is flushed to the disk before the rename.
Result<void> write_atomic_with(const std::string& target, const std::function<Result<void>(int fd)>& fill);

// The whole content of a file. `missing` is set (and an error returned) when it does not exist.
Result<std::string> read_file(const std::string& path, bool* missing = nullptr);

}  // namespace nuvra
