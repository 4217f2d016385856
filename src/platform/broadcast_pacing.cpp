/*
 * Keeps a last-sent time and at most one waiting text per event. admit and take record sends as
 * done, so the caller must really send what they release.
 */
#include "platform/broadcast_pacing.h"

#include <algorithm>

namespace nuvra::platform {

bool BroadcastPacing::admit(const std::string& event, const SharedText& text, Clock::time_point now) {
  // A waiting event stays waiting, in its place, even after its gap ends, until take runs.
  auto held = std::find_if(waiting_.begin(), waiting_.end(), [&](const Held& h) { return h.event == event; });
  if (held != waiting_.end()) {
    held->text = text;
    return false;
  }
  auto last = last_sent_.find(event);
  if (last != last_sent_.end() && now - last->second < gap_) {
    waiting_.push_back({event, text});
    return false;
  }
  last_sent_[event] = now;
  return true;
}

std::vector<BroadcastPacing::Held> BroadcastPacing::take(Clock::time_point now) {
  for (const auto& h : waiting_) last_sent_[h.event] = now;
  std::vector<Held> out;
  out.swap(waiting_);
  return out;
}

std::optional<BroadcastPacing::Clock::time_point> BroadcastPacing::due() const {
  std::optional<Clock::time_point> first;
  for (const auto& h : waiting_) {
    // This lookup cannot throw: an event waits only once it has a last-sent time, and those are
    // not removed.
    auto at = last_sent_.at(h.event) + gap_;
    if (!first || at < *first) first = at;
  }
  return first;
}

}  // namespace nuvra::platform
