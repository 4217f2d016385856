#pragma once
// The engine state that the windows poll, the handoff reads and the state save stores.
#include <cstdint>

#include "common/json.h"

namespace nuvra::audio {

struct EngineShared;

struct AudioState {
  double position = 0;
  double duration = 0;
  bool playing = false;
  bool finished = false;
  float volume = 1;
  float balance = 0.5;
  std::uint32_t sample_rate = 0;
  std::uint32_t source_rate = 0;
  std::uint16_t channels = 0;
  std::uint64_t underruns = 0;
  bool transparent = false;
};

// Reads the fields one by one, without a lock.
AudioState snapshot_of(const EngineShared& shared);

Json to_json(const AudioState& s);

}  // namespace nuvra::audio
