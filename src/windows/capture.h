#pragma once
// Window geometry relative to the main window, as the state file stores it, read from the
// framework's thread-safe mirror (a save may run on any thread, the event loop's included).
#include <optional>
#include <string>

#include "platform/framework.h"
#include "windows/records/layouts.h"

namespace nuvra {

// A window that was never on screen has no place of its own yet (it waits, hidden, at the
// framework's default spot): it counts as absent, and the place the file remembers stays.
// {dx, dy, width, height, visible} of a window; none when it does not exist.
std::optional<LibraryLayout> capture_layout(const platform::Framework& fw, int main_x, int main_y,
                                            const std::string& label);
// {dx, dy}; none when the window does not exist.
std::optional<Offset> capture_offset(const platform::Framework& fw, int main_x, int main_y,
                                     const std::string& label);

PlaylistLayout as_playlist_layout(const LibraryLayout& l);

}  // namespace nuvra
