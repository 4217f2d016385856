#include "audio/engine/output.h"

#include <future>

#include "platform/log.h"

namespace nuvra::audio {
namespace {
constexpr const char* kLog = "nuvra_lib::audio";
// The server holds a few periods; this only bounds a server that stops playing meanwhile.
constexpr std::chrono::milliseconds kPlayOutLimit{2000};
}

Output::~Output() { close(); }

bool Output::at_end() const { return spent || (shared && shared->finished.load()); }

void Output::wake() {
  if (stream && running) stream->wake();
}

bool Output::resume() {
  if (running) return true;
  if (!stream) return false;
  auto r = stream->play();
  if (r) {
    running = true;
    return true;
  }
  log::warn(kLog, "nie mogę wznowić strumienia audio: " + r.error());
  return false;
}

void Output::pause() {
  if (!running || !stream) return;
  auto r = stream->pause();
  if (r)
    running = false;
  else
    log::warn(kLog, "urządzenie nie potrafi uśpić strumienia audio: " + r.error());
}

void Output::drop_queued() {
  if (!stream) return;
  if (auto r = stream->flush(); !r) log::warn(kLog, "nie mogę opróżnić kolejki strumienia audio: " + r.error());
}

void Output::seek(std::uint64_t frame, bool resume_after, std::chrono::milliseconds confirm_wait) {
  if (!seekable) {
    // The decoder only reports the failure; the reader stays where it is, so what the server holds
    // is still the continuation and the stream is left as it is, unless this is a Stop of a
    // playing stream, which must fall silent at once.
    ask_decoder(frame, confirm_wait);
    if (!resume_after && running) {
      pause();
      drop_queued();
    }
    return;
  }
  if (resume_after) {
    // Playing: the callback stops taking from the ring while the decoder refills it from the new
    // position. The server's queue of the old position is dropped as soon as the decoder has
    // asked for the ring to be dropped: the server then asks for a new queue at once, and the
    // callback that answers confirms the seek without waiting for the next period. Once the ring
    // is refilled, that queue of silence is dropped too and the server's request for the next is
    // answered from the new position. Released before that drop, so that the request never finds
    // the callback held; a period taken in between is only dropped.
    if (shared) shared->refilling.store(true, std::memory_order_release);
    (void)resume();
    spent = false;
    wake();
    ask_decoder(frame, confirm_wait, [this] { drop_queued(); });
    if (shared) shared->refilling.store(false, std::memory_order_release);
    drop_queued();
    return;
  }
  // A stream left paused afterwards (a paused seek, Stop) must stay silent: what the server still
  // holds of the old position would play while the stream runs for the seek, and again at the next
  // Play. It is dropped before the stream runs and once more after it is paused again.
  drop_queued();
  (void)resume();
  spent = false;
  wake();
  ask_decoder(frame, confirm_wait);
  pause();
  drop_queued();
}

void Output::let_play_out() {
  if (!running || !stream) return;
  if (auto r = stream->drain(kPlayOutLimit); !r)
    log::warn(kLog, "nie mogę dograć końca strumienia audio: " + r.error());
}

void Output::ask_decoder(std::uint64_t frame, std::chrono::milliseconds confirm_wait,
                         const std::function<void()>& once_asked) {
  const auto until = std::chrono::steady_clock::now() + confirm_wait;
  std::promise<void> ack, asked;
  auto done = ack.get_future();
  auto asking = asked.get_future();
  if (control.send(control::Seek{frame, std::move(ack), std::move(asked)})) {
    // Answered or dropped: either way the decoder has gone past asking.
    if (once_asked && asking.wait_until(until) == std::future_status::ready) once_asked();
    bool confirmed = false;
    if (done.wait_until(until) == std::future_status::ready) {
      try {
        done.get();
        confirmed = true;
      } catch (const std::future_error&) {
        // The decoder dropped the answer unanswered.
      }
    }
    if (!confirmed) log::warn(kLog, "dekoder nie potwierdził opróżnienia bufora po przewinięciu");
  }
}

void Output::stop_decoder() {
  control.send(control::Stop{});
  if (abort) abort->store(true);
  if (decoder.joinable()) decoder.join();
}

void Output::close() {
  stop_decoder();
  spent = false;
  path.clear();
  device_name.reset();
  stream.reset();  // the data callback stops here
  feed = nullptr;
  writer.reset();
  control.reset();
  running = false;
}

}  // namespace nuvra::audio
