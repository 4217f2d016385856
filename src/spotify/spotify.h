#pragma once
// The Spotify account's shared state object. Each data member has a lock of its own and no
// operation holds two of them at once; the two job flags are atomics claimed by one exchange.
//
// `generation` counts sign-outs and client changes: a job notes it when it starts and stores its
// results only while it is unchanged, so a job that ends after a sign-out leaves nothing behind.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "spotify/account.h"
#include "spotify/track.h"
#include "youtube/oauth/cached_token.h"

namespace nuvra {

class Spotify {
 public:
  mutable std::mutex account_mutex;
  spotify::Stored account;

  mutable std::mutex token_mutex;
  std::optional<CachedToken> token;

  mutable std::mutex tracks_mutex;
  std::unordered_map<std::string, spotify::SpotifyTrack> tracks;

  mutable std::mutex loaded_mutex;
  std::optional<std::string> loaded;

  mutable std::mutex error_mutex;
  std::optional<std::string> error;

  std::atomic<bool> busy{false};
  std::atomic<bool> loading{false};
  std::atomic<std::uint64_t> generation{0};
};

}  // namespace nuvra
