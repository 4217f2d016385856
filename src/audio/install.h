#pragma once
#include "app/core/install.h"
#include "state/state_part.h"

namespace nuvra {

// The audio engine (its threads start here; a failure stops start-up), its commands, its part of
// the state file and the container metadata the tag files read through the decoder.
Result<void> install_audio(Install& in);

// Levels, equaliser and the two switches; looks the engine up when it runs.
StatePart audio_state_part(App& app);

}  // namespace nuvra
