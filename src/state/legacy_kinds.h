#pragma once
// Visualisation kinds of older state files, which stored the kind as an index.
#include <array>
#include <string>

namespace nuvra {

struct Persisted;

extern const std::array<const char*, 140> kLegacyVisualKinds;

// The kind the restore puts into the settings: a well-formed `screen` as it is (names of add-on
// visualisations pass too), else the legacy `kind` entry, else "random".
std::string resolve_screen_kind(const Persisted& p);

}  // namespace nuvra
