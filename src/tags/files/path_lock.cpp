/*
 * Gives each path one mutex through a process-wide table of weak pointers, so a mutex lives only
 * while some PathLock shares it.
 */
#include "tags/files/path_lock.h"

#include <map>

namespace nuvra {
namespace {

std::shared_ptr<std::mutex> mutex_for(const std::string& path) {
  static std::mutex table_mutex;
  static std::map<std::string, std::weak_ptr<std::mutex>> table;
  std::lock_guard lock(table_mutex);
  for (auto it = table.begin(); it != table.end();)  // forget paths nobody writes any more
    it = it->second.expired() ? table.erase(it) : std::next(it);
  auto& slot = table[path];
  auto m = slot.lock();
  if (!m) {
    m = std::make_shared<std::mutex>();
    slot = m;
  }
  return m;
}

}  // namespace

// mutex_ is declared before lock_, so the lock is released before its mutex can be destroyed.
PathLock::PathLock(const std::string& path) : mutex_(mutex_for(path)), lock_(*mutex_) {}

}  // namespace nuvra
