/*
 * Fills the command table with handlers that unpack a call's arguments, run a window function on
 * the app and wrap the outcome as Json. Helpers cover the repeated shapes: toggles, visibility
 * queries and commands that take just a label; the rest are registered one by one. A handler that
 * reads arguments stops at the first one that fails and returns its error, so the window function
 * runs only once its inputs were read.
 */
#include "windows/commands.h"

#include "settings/hung_visuals.h"
#include "windows/aux_commands.h"
#include "windows/dock.h"
#include "windows/docking.h"
#include "windows/maker_pages.h"
#include "windows/ready.h"

namespace nuvra {

namespace {

void add_toggle(CommandTable& table, const char* name, bool (*toggle)(App&)) {
  table.add(name, [toggle](Call& c) -> Answer { return Json(toggle(c.app)); });
}

void add_visible(CommandTable& table, const char* name, const char* label) {
  // The lambda keeps the pointer, not a copy of the text, so label must outlive the table; the
  // string literals passed below do.
  table.add(name, [label](Call& c) -> Answer { return Json(aux_window_visible(c.app, label)); });
}

// A command whose only argument is the window label.
void add_labelled(CommandTable& table, const char* name, void (*body)(App&, const std::string&)) {
  table.add(name, [body](Call& c) -> Answer {
    auto label = c.arg<std::string>("label");
    if (!label) return label.take_error();
    body(c.app, *label);
    return Json();
  });
}

}  // namespace

void register_windows_commands(CommandTable& table) {
  add_toggle(table, "playlist_toggle", playlist_toggle);
  add_toggle(table, "library_toggle", library_toggle);
  add_toggle(table, "lyrics_toggle", lyrics_toggle);
  add_toggle(table, "eq_toggle", eq_toggle);
  add_toggle(table, "turntable_toggle", turntable_toggle);
  add_toggle(table, "cassette_toggle", cassette_toggle);

  add_visible(table, "tube_visible", "tube");
  add_visible(table, "lyrics_visible", "lyrics");
  add_visible(table, "library_visible", "library");
  add_visible(table, "playlist_visible", "playlist");
  add_visible(table, "eq_visible", "equalizer");
  add_visible(table, "turntable_visible", "turntable");
  add_visible(table, "cassette_visible", "cassette");

  table.add("tube_show", [](Call& c) -> Answer {
    tube_show(c.app);
    return Json();
  });
  table.add("tube_hide", [](Call& c) -> Answer {
    tube_hide(c.app);
    return Json();
  });
  table.add("lyrics_hide", [](Call& c) -> Answer {
    lyrics_hide(c.app);
    return Json();
  });
  table.add("options_show", [](Call& c) -> Answer {
    auto tab = c.opt<std::string>("tab");
    if (!tab) return tab.take_error();
    options_show(c.app, *tab);
    return Json();
  });
  table.add("options_tab", [](Call& c) -> Answer {
    // With no tab waiting the answer is an empty Json, not an error.
    auto tab = take_options_tab(c.app);
    return tab ? Json(*tab) : Json();
  });
  table.add("show_about", [](Call& c) -> Answer {
    show_about(c.app);
    return Json();
  });
  table.add("about_open", [](Call& c) -> Answer {
    auto target = c.arg<std::string>("target");
    if (!target) return target.take_error();
    // Two levels: a failed read ends the command, while a language that was left out reaches
    // about_open as an empty optional, which selects the Polish address.
    auto lang = c.opt<std::string>("lang");
    if (!lang) return lang.take_error();
    if (auto r = about_open(c.app, *target, *lang); !r) return r.take_error();
    return Json();
  });
  table.add("reveal", [](Call& c) -> Answer {
    auto path = c.arg<std::string>("path");
    if (!path) return path.take_error();
    if (auto r = reveal(c.app, *path); !r) return r.take_error();
    return Json();
  });

  add_labelled(table, "window_ready", mark_window_ready);
  add_labelled(table, "window_drag_started", window_drag_started);
  add_labelled(table, "window_drag_finished", window_drag_finished);

  table.add("screen_blocked", [](Call& c) -> Answer {
    // Starts as an explicit array so that no hung visuals gives an empty list and not the blank
    // Json that other commands answer with.
    Json kinds = Json::array();
    for (auto& k : read_hung_visuals()) kinds.push_back(std::move(k));
    return kinds;
  });
}

}  // namespace nuvra
