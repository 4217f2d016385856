#pragma once
// The thread nuvra-audio: the only owner of the open Output. It handles the transport commands in
// arrival order and, after every stretch without a command, checks whether the default device
// changed (or a stream error asked for a reopen) and moves the loaded track there.
#include <functional>
#include <memory>

#include "audio/engine/channel.h"
#include "audio/engine/engine_options.h"
#include "audio/engine/engine_shared.h"
#include "audio/engine/messages.h"
#include "audio/output/driver.h"

namespace nuvra::audio {

// Returns when the command channel closes (every sender gone). `moved` runs on this thread each
// time the loaded track has been moved to a new stream by itself (a changed default device, a
// stream error), so that windows that read the state only after a command read it again.
void run_audio_thread(Receiver<AudioCommand> commands, std::shared_ptr<EngineShared> shared,
                      std::shared_ptr<output::Host> host, EngineOptions options,
                      std::function<void()> moved = {});

// Seconds → source frames for a seek: negative or NaN → 0, saturating, then limited to the
// track's length when it has one.
std::uint64_t seek_target(double seconds, std::uint32_t source_rate, std::uint64_t total_frames);

}  // namespace nuvra::audio
