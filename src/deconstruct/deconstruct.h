#pragma once
// The stem feature's shared state object. Stem separation is not built yet: the object exists in
// its initial state so the start-up order and the lookups by type hold.
#include <mutex>

namespace nuvra {
class Deconstruct {
 public:
  std::mutex mutex;
};
}  // namespace nuvra
