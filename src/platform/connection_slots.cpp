#include "platform/connection_slots.h"

#include <sys/socket.h>

#include <algorithm>

namespace nuvra::platform {

std::shared_ptr<ConnectionSlots::Slot> ConnectionSlots::admit(int fd, std::size_t limit) {
  std::lock_guard lock(mutex_);
  std::size_t live = 0;
  for (const auto& s : slots_) live += s->evicted ? 0 : 1;
  if (live >= limit) {
    auto oldest = std::find_if(slots_.begin(), slots_.end(), [](const auto& s) { return s->reading && !s->evicted; });
    if (oldest == slots_.end()) return nullptr;
    (*oldest)->evicted = true;
    // Wakes its handler, which owns the descriptor and closes it; it is still open here because
    // the handler releases its slot (under this lock) before closing.
    ::shutdown((*oldest)->fd, SHUT_RDWR);
  }
  auto slot = std::make_shared<Slot>(Slot{fd});
  slots_.push_back(slot);
  return slot;
}

bool ConnectionSlots::answering(Slot& slot) {
  std::lock_guard lock(mutex_);
  slot.reading = false;
  return !slot.evicted;
}

void ConnectionSlots::release(const std::shared_ptr<Slot>& slot) {
  std::lock_guard lock(mutex_);
  slots_.remove(slot);
}

std::size_t ConnectionSlots::size() const {
  std::lock_guard lock(mutex_);
  return slots_.size();
}

}  // namespace nuvra::platform
