#pragma once
// The Spotify account's shared state object: no account loaded, an empty track cache.
#include <mutex>

namespace nuvra {
class Spotify {
 public:
  std::mutex mutex;
};
}  // namespace nuvra
