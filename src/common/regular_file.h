#pragma once
// Opening a file that the program reads as data (audio, tags, pictures, handed-off tracks). Only
// regular files are taken: opening a FIFO waits for a writer that may never come, and a device
// or a socket has no content to read, so such paths are refused at once with a clear error.
#include <string>

#include "common/result.h"

namespace nuvra {

// The text of the refusal of a path that exists but is no regular file.
inline constexpr const char* kNotRegularFile = "to nie jest zwykły plik";

// A read-only descriptor (close-on-exec, blocking) of the regular file at `path`. Errors: the
// system's text (strerror), that of EISDIR for a folder, kNotRegularFile for anything else that
// is no regular file. The open itself never waits, whatever the path names.
Result<int> open_regular_file(const std::string& path);

// The same below a folder already open: `name` is looked up beneath `dir_fd` and may not leave
// it, neither by ".." nor by a symbolic link that points outside (or through /proc's magic
// links). Links that stay inside the folder are followed.
Result<int> open_regular_file_beneath(int dir_fd, const std::string& name);

}  // namespace nuvra
