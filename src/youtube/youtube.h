#pragma once
// The YouTube account's shared state object: no account loaded.
#include <mutex>

namespace nuvra {
class Youtube {
 public:
  std::mutex mutex;
};
}  // namespace nuvra
