#pragma once
// The bodies of the commands that show, hide and toggle the auxiliary windows. None answers an
// error of its own: a failed window operation is logged and shows in the answer.
#include <optional>
#include <string>

#include "app/core/app.h"

namespace nuvra {

// Each answers whether the window is visible afterwards.
bool playlist_toggle(App& app);
bool library_toggle(App& app);
bool lyrics_toggle(App& app);
bool eq_toggle(App& app);
bool turntable_toggle(App& app);
bool cassette_toggle(App& app);

// Shows the screen window once its page is ready (waits at most the Dock's wait; off the main
// thread only).
void tube_show(App& app);
void tube_hide(App& app);
void lyrics_hide(App& app);

// Whether the window exists and is visible; never creates it.
bool aux_window_visible(App& app, const std::string& label);

// Notes a known tab for the options window, then shows it centred 8 px below the main window.
void options_show(App& app, const std::optional<std::string>& tab);
std::optional<std::string> take_options_tab(App& app);
// Shows the about window over the main window, at its remembered offset if there is one.
void show_about(App& app);

}  // namespace nuvra
