#pragma once
// One opened track on one device: the device stream, the decoder thread that feeds it and the
// control channel to that thread. Owned by the audio thread alone.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "audio/engine/channel.h"
#include "audio/engine/engine_shared.h"
#include "audio/engine/messages.h"
#include "audio/engine/render.h"
#include "audio/engine/sample_ring.h"
#include "audio/output/driver.h"
#include "audio/output/output_config.h"

namespace nuvra::audio {

class Output {
 public:
  Output() = default;
  Output(Output&&) = default;
  Output& operator=(Output&&) = delete;
  // Closes what is still open (see close()).
  ~Output();

  std::unique_ptr<output::Stream> stream;
  Sender<DecoderControl> control;
  std::string path;
  std::optional<std::string> device_name;
  std::thread decoder;
  bool running = false;
  // False for a stream that cannot be repositioned: its seeks change nothing but the message.
  bool seekable = true;
  // Set when the output closes, so that a decoder waiting on the network lets go at once.
  std::shared_ptr<std::atomic<bool>> abort;
  // The engine's shared state, which the stream's callback reads.
  std::shared_ptr<EngineShared> shared;
  // The ring's writing end: the decoder thread fills it, the stream's callback owns the reading
  // end. Kept here so that the next track on the same stream fills the same ring.
  std::unique_ptr<RingWriter> writer;
  // The callback's state, owned by the stream; touched only to set what the next track on the
  // same stream changes, while nothing plays.
  CallbackState* feed = nullptr;
  output::OutputConfig config;
  // The track ended and a Stop came after it: what the server still holds plays out and nothing
  // more is written, until the next track follows on this stream or a Play starts this one over.
  bool spent = false;

  // The track has played to its end (finished, or spent since).
  bool at_end() const;
  // Asks the stream's callback for data now (see output::Stream::wake).
  void wake();

  // True when the stream runs afterwards.
  bool resume();
  void pause();
  // Repositions the decoder; the stream runs during the seek so that the callback can confirm it.
  // The server's queue is dropped, so nothing of the old position is heard: a playing track goes
  // on with the new position within one period.
  void seek(std::uint64_t frame, bool resume_after, std::chrono::milliseconds confirm_wait);
  // Lets what the server still holds play out (the last moments of a track that has ended), so
  // that a seek or close that follows does not cut them off.
  void let_play_out();
  // Stops and joins the decoder thread, then drops the stream.
  void close();
  // Sends the seek to the decoder and waits for its answer (at most `confirm_wait` in all);
  // `once_asked`, when given, runs as soon as the decoder has asked the callback to drop the ring.
  void ask_decoder(std::uint64_t frame, std::chrono::milliseconds confirm_wait,
                   const std::function<void()>& once_asked = {});
  // Drops what the server holds queued and has not played yet.
  void drop_queued();
  // Tells the decoder thread to end and waits for it (used by close and by a failed start).
  void stop_decoder();
};

}  // namespace nuvra::audio
