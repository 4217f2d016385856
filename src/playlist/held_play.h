#pragma once
// A play the queue asks for before the main window's page listens. `playlist:play` reaches only
// pages that follow it at that moment, and the main window follows it from when its module has
// mounted: a play chosen in another window, or by a link, while the main page still loads would be
// lost. So until that page has reported ready, the queue keeps the latest play it asked for and
// sends it once the page is ready; a newer play replaces the held one, and nothing older is sent.
#include <functional>
#include <mutex>
#include <optional>

#include "app/core/app.h"
#include "playlist/records/entry.h"

namespace nuvra {

// Whether the main window's page follows the queue's events yet. Without the windows feature
// (unit tests of the queue) it always does.
struct MainWindowPage {
  std::function<bool(App&)> listening = [](App&) { return true; };
};

struct HeldPlay {
  std::mutex mutex;
  std::optional<Entry> entry;
};

// Broadcasts `playlist:play` with the entry, or holds it while the main window's page is not
// listening yet.
void request_play(App& app, const Entry& chosen);

// The main window's page listens now: the held play, when there is one, is broadcast.
void main_window_listening(App& app);

}  // namespace nuvra
