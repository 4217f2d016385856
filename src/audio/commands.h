#pragma once
#include "app/core/command.h"

namespace nuvra {

// The audio engine's commands: loading and transport, volume and balance, the engine state, the
// silence and level switches, the equaliser, the analysis views and loopback capture.
void register_audio_commands(CommandTable& table);

}  // namespace nuvra
