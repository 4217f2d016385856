#pragma once
// The connections a small loopback or local server is serving, oldest first, so that idle ones
// can make room for real requests: when every slot is taken, a new connection takes the place of
// the oldest one that has not sent its whole request yet, and is refused only when every one is
// answering. A peer that opens connections and sends nothing can then never lock real clients out.
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>

namespace nuvra::platform {

class ConnectionSlots {
 public:
  struct Slot {
    int fd;
    bool reading = true;   // the request is not complete yet
    bool evicted = false;  // closed to make room: the handler ends without a reply
  };

  // A slot for the connection, or nothing when every slot is answering a request. May shut down
  // the oldest reading connection, whose handler then sees the end of its input.
  std::shared_ptr<Slot> admit(int fd, std::size_t limit);
  // The request is in: the slot is no longer taken back for newcomers. False when it was
  // evicted meanwhile.
  bool answering(Slot& slot);
  // Gives the slot up; the descriptor is closed afterwards by the caller.
  void release(const std::shared_ptr<Slot>& slot);
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::list<std::shared_ptr<Slot>> slots_;
};

}  // namespace nuvra::platform
