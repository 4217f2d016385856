#pragma once
// Remembered window geometry, as the state file keeps it. Everything is in physical pixels. The main
// window is stored by its outer position; every other window by the offset of its outer position
// from the main window's, so that a restored window comes back docked where it was.
#include <cstdint>

#include "app/core/decode.h"
#include "common/json.h"
#include "common/result.h"

namespace nuvra {

// The main window's outer position on the desktop.
struct MainLayout {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const MainLayout&) const = default;
};

// A resizable window: offset from the main window, inner size, and whether it was shown.
struct PlaylistLayout {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool visible = false;
  bool operator==(const PlaylistLayout&) const = default;
};

// Same fields and text form as PlaylistLayout; only the record name in a parse error differs.
struct LibraryLayout {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool visible = false;
  bool operator==(const LibraryLayout&) const = default;
};

// A window of fixed size: only its offset from the main window.
struct Offset {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  bool operator==(const Offset&) const = default;
};

// Objects with the fields in the order above.
Json to_json(const MainLayout& l);
Json to_json(const PlaylistLayout& l);
Json to_json(const LibraryLayout& l);
Json to_json(const Offset& o);

// Every field is required, other keys are skipped. An error names the record ("struct Offset", ...).
template <>
struct JsonDecode<MainLayout> {
  static Result<MainLayout> decode(const Json& v);
};
template <>
struct JsonDecode<PlaylistLayout> {
  static Result<PlaylistLayout> decode(const Json& v);
};
template <>
struct JsonDecode<LibraryLayout> {
  static Result<LibraryLayout> decode(const Json& v);
};
template <>
struct JsonDecode<Offset> {
  static Result<Offset> decode(const Json& v);
};

}  // namespace nuvra
