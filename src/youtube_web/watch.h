#pragma once
// The YouTube web window's shared state object, in its initial state.
#include <mutex>

namespace nuvra::youtube_web {
class Watch {
 public:
  std::mutex mutex;
};
}  // namespace nuvra::youtube_web
