#pragma once
// The lyrics feature's shared state object, in its initial state.
#include <mutex>

namespace nuvra {
class Lyrics {
 public:
  std::mutex mutex;
};
}  // namespace nuvra
