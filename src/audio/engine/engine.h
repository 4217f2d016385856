#pragma once
// The audio engine: one shared object per process. It owns the state shared with its threads and
// the device callbacks, the command channel to nuvra-audio, the mood value of nuvra-mood, the
// loopback slot and the spectrum analyser. Other features use it only through these operations.
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "audio/analysis/spectrum.h"
#include "audio/analysis/waveform.h"
#include "audio/decode/track_info.h"
#include "audio/engine/audio_state.h"
#include "audio/engine/channel.h"
#include "audio/engine/engine_options.h"
#include "audio/engine/engine_shared.h"
#include "audio/engine/messages.h"
#include "audio/eq/equalizer.h"
#include "audio/loopback/loopback.h"
#include "common/result.h"

namespace nuvra {
class App;
}

namespace nuvra::audio {

// The port through which audio_load tells the stem feature about every successful load.
struct TrackLoaded {
  std::function<void(App& app, const std::string& path)> loaded = [](App&, const std::string&) {};
};

class Engine {
 public:
  // Builds the engine and starts nuvra-audio and nuvra-mood. Error: "nie mogę uruchomić wątku
  // audio: …" or "nie mogę uruchomić wątku nastroju: …"; start-up treats it as fatal.
  static Result<std::shared_ptr<Engine>> create(EngineOptions options = {});
  // The program never drops its engine; tests do: the command channel closes, the audio thread
  // closes its output and both threads are joined.
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const std::shared_ptr<EngineShared>& shared() const { return shared_; }

  // Hands a command to the audio thread; a Stop first ends an open that is under way (it fails).
  // Error: "wątek audio nie odpowiada".
  Result<void> send(AudioCommand command);
  // Loads a track and waits for the audio thread's answer (up to the load time-out); an open still
  // under way is ended first. Blocks: call it only from a blocking-pool worker.
  Result<TrackInfo> load(const std::string& path);
  // Installs the stem mixer, or removes it with nullptr.
  void set_stems(std::shared_ptr<StemSource> source);
  void set_eq(float preamp, std::span<const float> gains, std::span<const float> frequencies,
              std::span<const float> qualities);
  EqState eq_state() const;
  AudioState snapshot() const;

  std::array<float, kSpectrumBands> spectrum();
  std::array<float, kWaveformPoints> waveform() const;
  float mood() const { return mood_.load(); }

  Result<void> listen();
  void unlisten();
  // Called on nuvra-mood within a tick of a track running out (the device callback only marks it).
  void on_track_end(std::function<void()> listener);
  // Called on nuvra-audio after the loaded track moved to a new stream by itself (a changed
  // default device, a sound server that went away and came back).
  void on_moved(std::function<void()> listener);

  // --- the switches and levels the other features set ----------------------------------------
  // Volume and balance, each limited to 0..1 (NaN falls to 0), for the next device period.
  void set_volume(float volume);
  void set_balance(float balance);
  void set_levels(float volume, float balance);
  // Skipping trailing silence; the run of quiet frames counted so far starts again.
  void set_skip_silence(bool on);
  // Level matching; switched off, the track's gain goes back to unity.
  void set_level_match(bool on);
  void set_eq_on(bool on);

 private:
  explicit Engine(EngineOptions options);
  // Wakes nuvra-mood, which rests while paused, to follow what may end the pause.
  void wake_mood();
  void tell_track_end();
  void tell_moved();
  // Calls a copy of one of the listeners below, taken under their lock.
  void tell(const std::function<void()>& which);

  EngineOptions options_;
  std::shared_ptr<output::Host> host_;
  std::shared_ptr<EngineShared> shared_;
  std::mutex commands_m_;
  Sender<AudioCommand> commands_;
  AtomicF32 mood_{0.0f};
  Loopback loopback_;
  std::mutex analyser_m_;
  Analyser analyser_;

  std::thread audio_thread_;
  std::thread mood_thread_;
  std::mutex mood_stop_m_;
  std::condition_variable mood_stop_cv_;
  bool mood_stop_ = false;
  bool mood_poked_ = false;  // a command or listening may have ended a pause
  std::mutex track_end_m_;  // guards both listeners
  std::function<void()> track_end_;
  std::function<void()> moved_;
};

}  // namespace nuvra::audio
