#pragma once
// One lock per file path, so two tag writes to the same file never interleave their read, edit and
// replace steps (the later one would otherwise drop the earlier one's edit or read a half state).
#include <memory>
#include <mutex>
#include <string>

namespace nuvra {

class PathLock {
 public:
  // Blocks until no other PathLock holds the same path.
  explicit PathLock(const std::string& path);
  PathLock(const PathLock&) = delete;
  PathLock& operator=(const PathLock&) = delete;

 private:
  std::shared_ptr<std::mutex> mutex_;
  std::unique_lock<std::mutex> lock_;
};

}  // namespace nuvra
