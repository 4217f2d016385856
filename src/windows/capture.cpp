/*
 * Turns the framework's record of a window into a position relative to the main window's, with or
 * without its size, and gives nothing for a window that is missing or was never shown.
 */
#include "windows/capture.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace nuvra {
namespace {
std::int32_t offset(int a, int b) {
  // Subtracting in 64 bits keeps far-apart ints from overflowing: 2000000000 minus -2000000000 is
  // 4000000000, which the clamp then stores as 2147483647.
  const std::int64_t d = static_cast<std::int64_t>(a) - b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      d, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}
std::uint32_t size(int v) { return v < 0 ? 0u : static_cast<std::uint32_t>(v); }
}  // namespace

std::optional<LibraryLayout> capture_layout(const platform::Framework& fw, int main_x, int main_y,
                                            const std::string& label) {
  auto w = fw.window(label);
  // Tests shown, not visible: a window that was shown and later hidden is still captured.
  if (!w || !w->shown) return std::nullopt;
  return LibraryLayout{offset(w->x, main_x), offset(w->y, main_y), size(w->width),
                       size(w->height), w->visible};
}

std::optional<Offset> capture_offset(const platform::Framework& fw, int main_x, int main_y,
                                     const std::string& label) {
  auto w = fw.window(label);
  if (!w || !w->shown) return std::nullopt;
  return Offset{offset(w->x, main_x), offset(w->y, main_y)};
}

PlaylistLayout as_playlist_layout(const LibraryLayout& l) {
  return PlaylistLayout{l.dx, l.dy, l.width, l.height, l.visible};
}

}  // namespace nuvra
