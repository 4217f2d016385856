#pragma once
// How library changes reach the windows and the state file.
#include <optional>

#include "app/core/app.h"
#include "library/library_view.h"

namespace nuvra {

inline constexpr const char* kLibraryLog = "nuvra_lib::library";

// `library:changed` with a fresh view; no save.
void emit_library_changed(App& app);

// With the command's view: `library:changed` with it, then a save request; answers it. Without
// one (the command found the library unavailable): the empty view, nothing sent.
LibraryView emit_library_changed_and_save(App& app, std::optional<LibraryView> view);

// `library:changed` with the given view; no save.
void broadcast_library_view(App& app, const LibraryView& view);

}  // namespace nuvra
