#pragma once
#include "app/core/command.h"

namespace nuvra {

// The settings and screen-look commands: getters answer one value, setters store (clamped, never
// refused), broadcast, ask for a save and answer.
void register_settings_commands(CommandTable& table);

// The stored grip for a requested one: 100..150.
std::uint8_t clamp_grip(std::uint8_t value);

}  // namespace nuvra
