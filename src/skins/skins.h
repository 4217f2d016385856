#pragma once
// The skin feature's shared state object: the active skin id ("builtin:classic" at start) and the
// window effects of the active skin (skins carry none on this platform, so there is nothing to keep).
#include <mutex>
#include <string>

namespace nuvra {
class Skins {
 public:
  std::string active_id() const {
    std::lock_guard lock(mutex_);
    return active_;
  }
  void set_active_skin_id(std::string id) {
    std::lock_guard lock(mutex_);
    active_ = std::move(id);
  }
  // Held by an install from its free-name search to its final rename: two installs of one name
  // would otherwise share the hidden folder, and one would clear the other's half-written files.
  std::mutex& installs() { return installs_; }

 private:
  mutable std::mutex mutex_;
  std::mutex installs_;
  std::string active_ = "builtin:classic";
};
}  // namespace nuvra
