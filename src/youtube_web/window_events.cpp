#include "youtube_web/window_events.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/tasks.h"
#include "windows/placement.h"
#include "youtube_web/page_commands.h"
#include "youtube_web/page_state.h"
#include "youtube_web/watch.h"
#include "youtube_web/web_window.h"

namespace nuvra::youtube_web {
namespace {

void snap_and_save(App& app) {
  snap_window(app, kWindow);
  request_save(app);
}

// One debounce thread per move: only the one of the last move (its number still current after
// the rest) snaps and saves.
void snap_after_move(App& app) {
  std::shared_ptr<std::atomic<std::uint64_t>> moves;
  {
    Watch& watch = app.state<Watch>();
    std::lock_guard lock(watch.mutex);
    moves = watch.moves;
  }
  if (!moves) return;
  const std::uint64_t mine = moves->fetch_add(1) + 1;
  const bool started = tasks::spawn_thread("youtube-web-move", [&app, moves, mine] {
    std::this_thread::sleep_for(kMoveRest);
    if (moves->load() == mine) snap_and_save(app);
  });
  // Without a thread the place is still saved; the snap waits for the next move.
  if (!started) request_save(app);
}

}  // namespace

void on_youtube_web_event(App& app, const platform::WindowEvent& e) {
  using K = platform::WindowEventKind;
  switch (e.kind) {
    case K::Resized:
      request_save(app);
      break;
    case K::Moved:
      snap_after_move(app);
      break;
    case K::CloseRequested: {
      // The window is never closed by the user, only hidden, with its video paused.
      auto& fw = app.fw();
      fw.veto_close(kWindow);
      fw.eval_in_child(kPage, std::string(kPauseAnyVideo));
      fw.hide(kWindow);
      app.emit("tube:state", tube_state(0, 0, false, false));
      request_save(app);
      break;
    }
    default:
      break;
  }
}

}  // namespace nuvra::youtube_web
