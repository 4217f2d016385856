#include "audio/engine/output.h"

#include <future>

#include "platform/log.h"

namespace nuvra::audio {
namespace {
constexpr const char* kLog = "nuvra_lib::audio";
}

Output::~Output() { close(); }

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
  // A stream left paused afterwards (a paused seek, Stop) must stay silent: what the server still
  // holds of the old position would play while the stream runs for the seek, and again at the next
  // Play. It is dropped before the stream runs and once more after it is paused again.
  if (!resume_after) drop_queued();
  (void)resume();
  ask_decoder(frame, confirm_wait);
  if (!resume_after) {
    pause();
    drop_queued();
  }
}

void Output::ask_decoder(std::uint64_t frame, std::chrono::milliseconds confirm_wait) {
  std::promise<void> ack;
  auto done = ack.get_future();
  if (control.send(control::Seek{frame, std::move(ack)})) {
    bool confirmed = false;
    if (done.wait_for(confirm_wait) == std::future_status::ready) {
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
  path.clear();
  device_name.reset();
  stream.reset();  // the data callback stops here
  control.reset();
  running = false;
}

}  // namespace nuvra::audio
