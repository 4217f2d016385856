#include "audio/engine/engine.h"

#include <algorithm>
#include <cmath>

#include <future>
#include <system_error>

#include "audio/engine/audio_thread.h"
#include "audio/mood/mood_analyser.h"
#include "audio/output/pulse_host.h"
#include "platform/tasks.h"

namespace nuvra::audio {
namespace {
constexpr auto kMoodTick = std::chrono::milliseconds(100);
constexpr auto kEndTick = std::chrono::milliseconds(5);
constexpr int kFollowTicks = 10;
}

Engine::Engine(EngineOptions options)
    : options_(std::move(options)), shared_(std::make_shared<EngineShared>()) {
  host_ = options_.host ? options_.host : output::make_pulse_host();
}

Result<std::shared_ptr<Engine>> Engine::create(EngineOptions options) {
  std::shared_ptr<Engine> e(new Engine(std::move(options)));
  auto [tx, rx] = make_channel<AudioCommand>();
  e->commands_ = std::move(tx);
  // Both threads are joined before the engine goes.
  Engine* self = e.get();
  try {
    e->audio_thread_ = std::thread(
        [rx = std::move(rx), shared = e->shared_, host = e->host_, opt = e->options_, self]() mutable {
          tasks::set_thread_name("nuvra-audio");
          run_audio_thread(std::move(rx), std::move(shared), std::move(host), std::move(opt), [self] {
            self->wake_mood();
            self->tell_moved();
          });
        });
  } catch (const std::system_error& err) {
    return fail(std::string("nie mogę uruchomić wątku audio: ") + err.what());
  }
  try {
    e->mood_thread_ = std::thread([self, shared = e->shared_] {
      tasks::set_thread_name("nuvra-mood");
      MoodAnalyser analyser;
      std::array<float, kFftSize> buffer;
      auto last = std::chrono::steady_clock::now();
      // Ticks left at the short period after a command, while the audio thread follows it.
      int following = 0;
      bool was_finished = false;
      for (;;) {
        bool poked = false;
        {
          // Paused, the mood holds still, so the thread rests until a command (or listening) could
          // end the pause; the audio thread acts on a command a moment later, hence the ticks after it.
          const bool rest = following == 0 && mood_mode(*shared) == MoodMode::Paused;
          // Once the decoder has reached the end, the end of the sound is looked for often: the
          // next track is asked for when it is told, and the sooner it comes the more of the old
          // track's last moments, still queued at the server, it finds ahead of it.
          const bool ending = shared->decoder_eof.load() && shared->playing.load();
          std::unique_lock lock(self->mood_stop_m_);
          auto woken = [self] { return self->mood_stop_ || self->mood_poked_; };
          if (rest)
            self->mood_stop_cv_.wait(lock, woken);
          else
            self->mood_stop_cv_.wait_for(lock, ending ? kEndTick : kMoodTick, woken);
          if (self->mood_stop_) return;
          poked = self->mood_poked_;
          if (self->mood_poked_) following = kFollowTicks;
          else if (following > 0) --following;
          self->mood_poked_ = false;
        }
        auto now = std::chrono::steady_clock::now();
        // The device callback cannot tell anyone that the track ran out; this tick does.
        const bool finished = shared->finished.load();
        if (finished && !was_finished) self->tell_track_end();
        was_finished = finished;
        // The mood itself moves on at its own pace, however often the end is looked for.
        if (!poked && now - last < kMoodTick) continue;
        float dt = std::min(std::chrono::duration<float>(now - last).count(), 1.0f);
        MoodMode mode = mood_mode(*shared);
        last = now;
        if (mode == MoodMode::Paused) continue;
        shared->recent_samples(buffer);
        self->mood_.store(analyser.update(buffer, shared->sample_rate.load(), dt, mode));
      }
    });
  } catch (const std::system_error& err) {
    return fail(std::string("nie mogę uruchomić wątku nastroju: ") + err.what());
  }
  return e;
}

Engine::~Engine() {
  {
    std::lock_guard lock(mood_stop_m_);
    mood_stop_ = true;
  }
  mood_stop_cv_.notify_all();
  if (mood_thread_.joinable()) mood_thread_.join();
  loopback_.unlisten(*shared_);
  shared_->opening.abort();
  {
    std::lock_guard lock(commands_m_);
    commands_.reset();
  }
  if (audio_thread_.joinable()) audio_thread_.join();
}

Result<void> Engine::send(AudioCommand command) {
  // A Stop must not wait behind an open that hangs on the network: it ends that open first.
  if (std::holds_alternative<cmd::Stop>(command)) shared_->opening.abort();
  {
    std::lock_guard lock(commands_m_);
    if (!commands_.send(std::move(command))) return fail("wątek audio nie odpowiada");
  }
  wake_mood();
  return {};
}

void Engine::on_track_end(std::function<void()> listener) {
  std::lock_guard lock(track_end_m_);
  track_end_ = std::move(listener);
}

void Engine::on_moved(std::function<void()> listener) {
  std::lock_guard lock(track_end_m_);
  moved_ = std::move(listener);
}

void Engine::tell_track_end() { tell(track_end_); }
void Engine::tell_moved() { tell(moved_); }

void Engine::tell(const std::function<void()>& which) {
  std::function<void()> listener;
  {
    std::lock_guard lock(track_end_m_);
    listener = which;
  }
  if (listener) listener();
}

void Engine::wake_mood() {
  {
    std::lock_guard lock(mood_stop_m_);
    mood_poked_ = true;
  }
  mood_stop_cv_.notify_all();
}

Result<TrackInfo> Engine::load(const std::string& path) {
  // The new track replaces whatever is being opened; that open ends now instead of holding this one.
  shared_->opening.abort();
  std::promise<Result<TrackInfo>> reply;
  auto answer = reply.get_future();
  if (auto r = send(cmd::Load{path, std::move(reply)}); !r) return r.take_error();
  const Error late{"otwieranie pliku nie zakończyło się w czasie"};
  if (answer.wait_for(options_.load_timeout) != std::future_status::ready) return late;
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return late;  // the audio thread dropped the reply unanswered
  }
}

void Engine::set_stems(std::shared_ptr<StemSource> source) { shared_->set_stem_source(std::move(source)); }

void Engine::set_eq(float preamp, std::span<const float> gains, std::span<const float> frequencies,
                    std::span<const float> qualities) {
  shared_->eq.set(preamp, gains, frequencies, qualities);
}

EqState Engine::eq_state() const { return shared_->eq.state(); }

AudioState Engine::snapshot() const { return snapshot_of(*shared_); }

std::array<float, kSpectrumBands> Engine::spectrum() {
  std::lock_guard lock(analyser_m_);
  return analyser_.spectrum(*shared_);
}

std::array<float, kWaveformPoints> Engine::waveform() const { return audio::waveform(*shared_); }

Result<void> Engine::listen() {
  auto r = loopback_.listen(shared_, host_);
  wake_mood();
  return r;
}

void Engine::unlisten() { loopback_.unlisten(*shared_); }

namespace {
float unit_range(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
}  // namespace

void Engine::set_volume(float volume) { shared_->volume.store(unit_range(volume)); }

void Engine::set_balance(float balance) { shared_->balance.store(unit_range(balance)); }

void Engine::set_levels(float volume, float balance) {
  set_volume(volume);
  set_balance(balance);
}

void Engine::set_skip_silence(bool on) {
  shared_->skip_silence.store(on);
  shared_->silent_frames.store(0);
}

void Engine::set_level_match(bool on) {
  shared_->level_match.store(on);
  if (!on) shared_->level_gain.store(1.0f);
}

void Engine::set_eq_on(bool on) { shared_->eq.set_on(on); }

}  // namespace nuvra::audio
