#pragma once
// The YouTube account's shared state object: the parts both account services hold alike
// (oauth/service_state.h; here `generation` counts sign-outs and sign-ins), the account and the
// progress of the running job. Each data member has a lock of its own; only the status snapshot
// holds two at once (the account lock, then the loaded, progress and error locks one after
// another). The two job flags are atomics claimed by one exchange.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "youtube/account.h"
#include "youtube/oauth/service_state.h"

namespace nuvra {

struct YoutubeProgress {
  bool active = false;
  std::string stage;
  std::uint64_t done = 0;
  std::uint64_t total = 0;  // 0: not counted yet
  bool operator==(const YoutubeProgress&) const = default;
};

class Youtube : public oauth::ServiceState {
 public:
  youtube::Stored account;  // under account_mutex

  mutable std::mutex progress_mutex;
  YoutubeProgress progress;

  // Pin threads still running (several may run side by side).
  std::atomic<int> pins{0};
};

}  // namespace nuvra
