#include "windows/install.h"

#include <chrono>
#include <cstdlib>
#include <memory>

#include "playlist/held_play.h"
#include "state/state_store.h"
#include "windows/capture.h"
#include "windows/commands.h"
#include "windows/dock.h"
#include "windows/restore.h"
#include "windows/window_events.h"

namespace nuvra {
namespace {

// The geometry of every window the file remembers. Windows that do not exist keep `p`'s value.
void capture_windows(const platform::Framework& fw, Persisted& p) {
  auto main = fw.window("main");
  if (!main) return;
  const int x0 = main->x, y0 = main->y;
  p.main = MainLayout{x0, y0};
  if (auto l = capture_layout(fw, x0, y0, "playlist")) p.playlist = as_playlist_layout(*l);
  if (auto l = capture_layout(fw, x0, y0, "lyrics")) p.lyrics = as_playlist_layout(*l);
  if (auto o = capture_offset(fw, x0, y0, "about")) p.about = *o;
  if (auto o = capture_offset(fw, x0, y0, "equalizer")) p.eq = *o;
  if (auto o = capture_offset(fw, x0, y0, "turntable")) p.turntable = *o;
  if (auto l = capture_layout(fw, x0, y0, "library")) p.shelf = *l;
  if (auto l = capture_layout(fw, x0, y0, "tube")) p.tube = *l;
  if (auto l = capture_layout(fw, x0, y0, "youtube-web")) p.youtube_web = *l;
}

}  // namespace

StatePart windows_state_part(App& app) {
  StatePart part;
  part.save = [&app](Persisted& p) {
    const platform::Framework& fw = app.fw();
    // In full screen the screen window's geometry is the monitor's, not the one to remember: the
    // save keeps the stored layouts and still writes everything else (the final save included).
    auto tube = fw.window("tube");
    const bool tube_fullscreen = tube && tube->fullscreen;
    if (!tube_fullscreen) capture_windows(fw, p);
    if (auto w = fw.window("equalizer")) p.eq_open = w->visible;
    if (auto w = fw.window("turntable")) p.turntable_open = w->visible;
  };
  part.place = [&app](const Persisted& p) {
    if (app.try_state<Dock>()) restore_main_position(app, p.main);
  };
  part.reopen = [&app](const Persisted& p) {
    if (app.try_state<Dock>()) restore_windows(app, stored_layouts(p));
  };
  return part;
}

Result<void> install_windows(Install& in) {
  App& app = in.app;
  auto dock = std::make_shared<Dock>();
#ifdef NUVRA_TEST_HOOKS
  // End-to-end tests stand in for a machine on which a window starts slower than the wait.
  if (const char* ms = std::getenv("NUVRA_TEST_WINDOW_READY_MS"); ms && *ms)
    dock->ready_wait = std::chrono::milliseconds(std::atoi(ms));
#endif
  app.manage(dock);
  app.provide(MainWindowPage{[](App& a) {
    Dock* dock = a.try_state<Dock>();
    return !dock || dock->is_ready("main");
  }});
  register_windows_commands(in.commands);
  add_state_part(app, windows_state_part(app));
  app.fw().on_window_event = [&app](const platform::WindowEvent& e) { on_window_event(app, e); };
  return {};
}

}  // namespace nuvra
