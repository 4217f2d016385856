#include "playlist/held_play.h"

#include "platform/log.h"
#include "playlist/queue_events.h"

namespace nuvra {

namespace {
// Under the held play's lock, so that a held play and a newer one go out in the order they came.
void broadcast_play(App& app, const Entry& entry) {
  broadcast_logged(app, "playlist:play", to_json(entry), "nie mogę poprosić o odtworzenie: ", kPlaylistLog);
}
}  // namespace

void request_play(App& app, const Entry& chosen) {
  HeldPlay* held = app.try_state<HeldPlay>();
  if (!held) {
    broadcast_play(app, chosen);
    return;
  }
  std::lock_guard lock(held->mutex);
  if (app.port<MainWindowPage>().listening(app)) {
    held->entry.reset();
    broadcast_play(app, chosen);
    return;
  }
  held->entry = chosen;
  log::info(kPlaylistLog, "okno główne jeszcze nie słucha — odtworzenie czeka: " + chosen.title);
}

void main_window_listening(App& app) {
  HeldPlay* held = app.try_state<HeldPlay>();
  if (!held) return;
  std::lock_guard lock(held->mutex);
  if (!held->entry) return;
  broadcast_play(app, *held->entry);
  held->entry.reset();
}

}  // namespace nuvra
