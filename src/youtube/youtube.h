#pragma once
// The YouTube account's shared state object. Each data member has a lock of its own; only the
// status snapshot holds two at once (the account lock, then the loaded, progress and error locks
// one after another). The two job flags are atomics claimed by one exchange.
//
// `generation` counts sign-outs and sign-ins: a job notes it when it starts and stores its results
// only while it is unchanged, so a job that ends after a sign-out leaves nothing behind.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "youtube/account.h"
#include "youtube/oauth/cached_token.h"

namespace nuvra {

struct YoutubeProgress {
  bool active = false;
  std::string stage;
  std::uint64_t done = 0;
  std::uint64_t total = 0;  // 0: not counted yet
  bool operator==(const YoutubeProgress&) const = default;
};

class Youtube {
 public:
  mutable std::mutex account_mutex;
  youtube::Stored account;

  mutable std::mutex token_mutex;
  std::optional<CachedToken> token;

  mutable std::mutex loaded_mutex;
  std::optional<std::string> loaded;

  mutable std::mutex progress_mutex;
  YoutubeProgress progress;

  mutable std::mutex error_mutex;
  std::optional<std::string> error;

  std::atomic<bool> busy{false};
  std::atomic<bool> loading{false};
  std::atomic<std::uint64_t> generation{0};
  // Pin threads still running (several may run side by side).
  std::atomic<int> pins{0};
};

}  // namespace nuvra
