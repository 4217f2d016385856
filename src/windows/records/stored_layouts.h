#pragma once
// The window geometry that the state file remembers, gathered in one record so that the window code
// can read it without knowing the rest of the file.
#include <optional>

#include "windows/records/layouts.h"

namespace nuvra {

struct StoredLayouts {
  std::optional<MainLayout> main;
  std::optional<PlaylistLayout> playlist;     // key "playlist"
  std::optional<PlaylistLayout> lyrics;       // key "lyrics"
  std::optional<LibraryLayout> shelf;         // key "shelf": the window `library`
  std::optional<LibraryLayout> tube;          // key "tube"
  std::optional<LibraryLayout> youtube_web;   // key "youtube_web"
  std::optional<Offset> about;                // key "about"
  std::optional<Offset> eq;                   // key "eq": the window `equalizer`
  std::optional<Offset> turntable;            // key "turntable"
  bool eq_open = false;
  bool turntable_open = false;
  bool operator==(const StoredLayouts&) const = default;
};

}  // namespace nuvra
