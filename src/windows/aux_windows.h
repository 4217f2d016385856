#pragma once
// The nine auxiliary windows: their one creator and where each goes relative to the main window
// when it is shown.
#include <optional>
#include <string>

#include "app/core/app.h"
#include "windows/dock.h"
#include "windows/records/layouts.h"
#include "windows/records/stored_layouts.h"

namespace nuvra {

// Finds the window or creates it hidden from the shared page, with the active skin's effects.
// None for a label that is not an auxiliary window, or when the framework refused it.
std::optional<std::string> open_aux_window(App& app, const std::string& label);

// The main window's position to place against: the one the start-up restore applied while it
// runs, else main's current outer position.
std::optional<Point> main_anchor_position(App& app);

// Each puts the window at its remembered offset from the main window when that lies on a monitor,
// else at its default place; a zero offset counts as none. The resizable windows get their
// remembered inner size back. `place_playlist` and `place_library` read the state file themselves.
void place_playlist(App& app, const std::string& label);
void place_library(App& app, const std::string& label);
void place_lyrics(App& app, const std::string& label, const std::optional<PlaylistLayout>& layout);
void place_tube(App& app, const std::string& label, const std::optional<LibraryLayout>& layout);
void place_equalizer(App& app, const std::string& label, const std::optional<Offset>& offset);
void place_turntable(App& app, const std::string& label, const std::optional<Offset>& offset);
void place_cassette(App& app, const std::string& label);
// A window without a remembered place: right of the main window with tops aligned, or left of
// it when the right side has no room on the monitors.
void place_beside_main(App& app, const std::string& label, std::string_view name);

// The layouts of the state file as it is now (none remembered before the state feature is set up).
StoredLayouts load_layouts(App& app);
// Writes the state file at once.
void save_state_now(App& app);

}  // namespace nuvra
