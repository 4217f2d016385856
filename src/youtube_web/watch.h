#pragma once
// The YouTube web window's shared state: the `ended` of the page's last state report, so that each
// video reports its end once; the volume the windows asked for last, so that a video handed to this
// window plays at the player's volume; and the move counter of the window created last.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace nuvra::youtube_web {

class Watch {
 public:
  std::mutex mutex;
  bool ended = false;  // guarded by mutex
  // The last "volume" command, heard also while the window is hidden: the player sends it with the
  // load, before the screen hands the video over. It is given to each watched video once it plays.
  std::optional<double> volume;  // guarded by mutex
  bool volume_due = false;       // guarded by mutex
  // One counter per created window, shared with the debounce threads of its moves.
  std::shared_ptr<std::atomic<std::uint64_t>> moves;  // guarded by mutex
};

}  // namespace nuvra::youtube_web
