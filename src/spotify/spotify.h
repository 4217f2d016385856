#pragma once
// The Spotify account's shared state object: the parts both account services hold alike
// (oauth/service_state.h), the account and the tracks found. Each data member has a lock of its
// own and no operation holds two of them at once; the two job flags are atomics claimed by one
// exchange.
#include <mutex>
#include <string>
#include <unordered_map>

#include "spotify/account.h"
#include "spotify/track.h"
#include "youtube/oauth/service_state.h"

namespace nuvra {

class Spotify : public oauth::ServiceState {
 public:
  spotify::Stored account;  // under account_mutex

  mutable std::mutex tracks_mutex;
  std::unordered_map<std::string, spotify::SpotifyTrack> tracks;
};

}  // namespace nuvra
