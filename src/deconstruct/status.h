#pragma once
// The stem feature's status (the answer of every deconstruct request and the payload of
// "deconstruct:changed"), its settings file deconstruct.json and the window "deconstruct".
#include <filesystem>
#include <optional>
#include <string>

#include "common/json.h"

namespace nuvra {
class App;
class Deconstruct;
}

namespace nuvra::deconstruct {

inline constexpr const char* kWindowLabel = "deconstruct";
inline constexpr const char* kChangedEvent = "deconstruct:changed";

// The Status as compact-ready JSON; `sizes` measures the cache and data folders.
Json build_status(App& app, bool sizes);
void broadcast_status(App& app, bool sizes);

std::optional<std::filesystem::path> deconstruct_settings_path();
// The file's auto_apply; false when it is missing or unreadable.
bool load_deconstruct_settings();
// Reads the file on first use; later only "set_auto_apply" changes the value. Takes the main mutex.
bool auto_apply_setting(App& app);
// The same with the main mutex already held.
bool auto_apply_locked(Deconstruct& d);
// Writes {"auto_apply": on} (a failure is logged). Call with the main mutex held.
void write_deconstruct_settings(bool on);

// 0 hides, 1 shows (creating the window when needed), 2 toggles. Never fails.
void show_window(App& app, int mode);

}  // namespace nuvra::deconstruct
