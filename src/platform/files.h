#pragma once
// Renames that never replace by accident. A plain rename() silently replaces an empty folder or
// a file at the target; installs must not, so they move a finished folder into place with
// `rename_no_replace` and swap a new copy with an installed one with `exchange_paths`.
#include <string>

#include "common/result.h"

namespace nuvra::files {

// Moves `from` to `to` only when nothing at all is at `to` (an empty folder counts). Error texts
// are the system's (strerror), EEXIST's when the target is taken.
Result<void> rename_no_replace(const std::string& from, const std::string& to);

// Swaps what `a` and `b` name in one step; both must exist (ENOENT's text otherwise).
Result<void> exchange_paths(const std::string& a, const std::string& b);

// Flushes the file system that holds `path` (all files written there so far reach the disk),
// so a folder renamed into place afterwards never holds files that a crash could empty.
Result<void> flush_file_system(const std::string& path);

}  // namespace nuvra::files
