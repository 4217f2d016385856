#pragma once
// `Persisted`: the root record of "state.json", one flat object that gathers the queue, the library,
// the settings, the equaliser, the skin and the window layouts. Every key has its own default, keys
// it does not know are skipped, and the older key `kind` is still read (never written).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "library/records/favorite.h"
#include "library/records/node.h"
#include "playlist/records/entry.h"
#include "windows/records/layouts.h"
#include "windows/records/stored_layouts.h"

namespace nuvra {

struct Persisted {
  std::vector<Entry> entries;
  std::optional<std::uint64_t> current;
  float volume = 1.0f;
  float balance = 0.5f;
  bool countdown = false;
  bool shuffle = false;
  bool repeat = false;
  std::uint8_t visual = 0;
  bool peaks = true;
  bool echo = true;
  std::uint8_t falloff = 1;
  std::optional<MainLayout> main;
  std::optional<PlaylistLayout> playlist;
  std::optional<Offset> about;
  std::vector<Node> library;
  std::vector<Favorite> favorites;
  std::optional<std::uint64_t> active;
  std::optional<LibraryLayout> shelf;  // the window `library`
  std::optional<LibraryLayout> tube;
  bool skip_silence = true;
  bool level_match = false;
  bool crt = false;
  bool vis = false;
  std::uint8_t kind = 0;  // legacy index into kLegacyVisualKinds; read only
  std::optional<std::string> screen;
  std::uint8_t grip = 100;
  bool round = false;
  std::string lang = "pl";
  bool eq_on = false;
  float eq_preamp = 0.0f;
  std::vector<float> eq_bands;        // gains in dB
  std::vector<float> eq_frequencies;  // centre frequencies in Hz
  std::vector<float> eq_qualities;
  std::optional<Offset> eq;           // the window `equalizer`
  bool eq_open = false;
  std::optional<Offset> turntable;
  bool turntable_open = false;
  std::optional<PlaylistLayout> lyrics;
  std::optional<LibraryLayout> youtube_web;
  std::optional<std::string> skin;

  bool operator==(const Persisted&) const = default;
};

// The window part of a record.
StoredLayouts stored_layouts(const Persisted& p);

// The record used when there is no usable file: the defaults above, with ten zero gains.
Persisted default_persisted();

// The whole file, read strictly: a BOM, trailing text, a key given twice anywhere, a wrong type, a
// null where none is allowed or an integer that is not whole or out of range refuses the whole
// file. The error names the record it expected ("struct Persisted", "struct Offset", ...).
Result<Persisted> parse_persisted(std::string_view text);

// The file's text: indented, keys in record order without `kind`, no final line break.
Result<std::string> persisted_to_json(const Persisted& p);

}  // namespace nuvra
