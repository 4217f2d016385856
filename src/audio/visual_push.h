#pragma once
// The spectrum and the waveform sent to the windows that show them, one "audio:visual" event a
// frame, instead of each page asking for them thirty times a second: one crossing to the page a
// frame where a request and its answer took two. One frame in three also carries the engine's
// state (the answer of audio_state), so a window that moves its clock with the picture reads
// both in one crossing.
//
// A page that has not yet taken its last frame is sent no other: a page slower than thirty frames
// a second (a loaded machine, a heavy picture) is sent what it can draw, and no backlog builds up
// in front of its other work (its heartbeat, its answers).
//
// A watch lasts until the page ends it, the window is gone or its view shows a new page (a reload
// forgets what the old page asked for). A window hidden or minimised is sent nothing meanwhile.
// Main thread only.
#include <chrono>
#include <map>
#include <memory>
#include <string>

namespace nuvra {
class App;
}

namespace nuvra::audio {

class Engine;

struct VisualWatch {
  bool spectrum = false;
  bool waveform = false;
  // After kQuietAfter silent frames in a row, nothing more is sent until the sound is back.
  bool quiet = false;
};

class VisualPush {
 public:
  static constexpr std::chrono::milliseconds kPeriod{33};
  static constexpr unsigned kStateEvery = 3;
  static constexpr int kQuietAfter = 30;
  // A frame not taken in this long is taken for lost, and the next one goes out all the same.
  static constexpr std::chrono::milliseconds kTakenWithin{2000};

  // Starts the window's watch, or changes what it is sent. The timer runs while any watch is left.
  void watch(App& app, const std::string& label, VisualWatch what);
  void unwatch(const std::string& label);
  bool watching(const std::string& label) const { return watches_.count(label) > 0; }

  // One frame to every watching window; false once no watch is left (the timer stops).
  bool frame(App& app, Engine& engine);

 private:
  struct Watch {
    VisualWatch what;
    unsigned frames = 0;
    int silent = 0;
    bool in_flight = false;
    std::chrono::steady_clock::time_point sent{};
  };
  std::map<std::string, Watch> watches_;
  bool ticking_ = false;
  // Lets a page's late "taken" find out whether this object is still there.
  std::shared_ptr<VisualPush*> self_ = std::make_shared<VisualPush*>(this);
};

}  // namespace nuvra::audio
