#pragma once
// How often the pages receive a large state broadcast. Large payloads are full states (the whole
// queue, the whole library view: see event_parts.h) and some come in bursts: a folder arrives in
// batches of 25 files, each followed by the whole queue. Every delivery to a page costs both
// processes a message with a shared-memory attachment, its wake-ups and the page's parse, while the
// page draws at most one state per gap anyway. So a large broadcast of an event goes out at once
// when the last one of that event went out at least a gap ago; otherwise it waits, a later one of
// the same event takes its place, and the latest goes out when the gap ends. The framework sends
// what waits before any other delivery or answer to a page, so pages see everything in the order
// it was sent, never a state older than one they were answered with. Backend listeners are told
// of every broadcast as before. Used on the GTK main thread only.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/event_parts.h"

namespace nuvra::platform {

class BroadcastPacing {
 public:
  using Clock = std::chrono::steady_clock;

  explicit BroadcastPacing(std::chrono::milliseconds gap) : gap_(gap) {}

  struct Held {
    std::string event;
    SharedText text;
  };

  // A large broadcast of `event` at `now`: true when it goes out now (after what `take` gives);
  // false when it waits.
  bool admit(const std::string& event, const SharedText& text, Clock::time_point now);

  // What waits, in the order it began to wait, as sent at `now`; nothing waits afterwards.
  std::vector<Held> take(Clock::time_point now);

  // When the first of what waits is due; nothing when nothing waits.
  std::optional<Clock::time_point> due() const;

 private:
  std::chrono::milliseconds gap_;
  std::map<std::string, Clock::time_point, std::less<>> last_sent_;
  std::vector<Held> waiting_;
};

}  // namespace nuvra::platform
