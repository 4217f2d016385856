#pragma once
// The messages of the engine's two channels: transport commands to the audio thread, and the
// audio thread's controls of a track's decoder thread.
#include <cstdint>
#include <future>
#include <string>
#include <variant>

#include "audio/decode/track_info.h"
#include "common/result.h"

namespace nuvra::audio {

namespace cmd {
struct Load {
  std::string path;
  std::promise<Result<TrackInfo>> reply;  // a reply end dropped unanswered counts as no answer
};
struct Play {};
struct Pause {};
struct Stop {};
struct Seek {
  double seconds = 0;
};
}  // namespace cmd

using AudioCommand = std::variant<cmd::Load, cmd::Play, cmd::Pause, cmd::Stop, cmd::Seek>;

namespace control {
struct Wake {};
struct Seek {
  std::uint64_t frame = 0;
  std::promise<void> ack;
  // Answered as soon as the device callback has been asked to drop the ring, before the decoder
  // waits for it to do so; dropped unanswered when nothing is repositioned.
  std::promise<void> asked;
};
struct Stop {};
}  // namespace control

using DecoderControl = std::variant<control::Wake, control::Seek, control::Stop>;

}  // namespace nuvra::audio
