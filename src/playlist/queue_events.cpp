/*
 * Turns queue changes into window events, listener calls and save requests. The whole queue goes
 * out through send_changed_text, which takes text that is already written, while small payloads go
 * through broadcast_logged as Json. A move ends in request_play, which may hold the play back
 * until the main window listens. An absent snapshot stands for an unavailable queue, and then
 * nothing is sent or saved.
 */
#include "playlist/queue_events.h"

#include "platform/log.h"
#include "playlist/held_play.h"

namespace nuvra {

void broadcast_logged(App& app, const std::string& event, const Json& payload, const std::string& failure_text,
               const char* log_target) {
  std::string text;
  // The text is made before anything is sent: when dump throws, as it does for invalid UTF-8,
  // neither the windows nor the listeners get the event.
  try {
    text = payload.dump();
  } catch (const std::exception& e) {
    log::warn(log_target, failure_text + e.what());
    return;
  }
  app.fw().emit(event, std::move(text));
  app.deliver_to_listeners(event, payload);
}

namespace {
// The whole queue goes out once per batch of an added folder: its text is written directly, and
// its Json is built only for a backend listener.
void send_changed_text(App& app, const PlaylistSnapshot& s, Result<std::string> text) {
  if (!text) {
    log::warn(kPlaylistLog, "nie mogę rozgłosić zmiany listy: " + text.error());
    return;
  }
  app.fw().emit("playlist:changed", std::move(*text));
  if (app.has_listeners("playlist:changed")) app.deliver_to_listeners("playlist:changed", to_json(s));
}

void send_changed(App& app, const PlaylistSnapshot& s) { send_changed_text(app, s, to_json_text(s)); }
}  // namespace

std::size_t append_entries(App& app, std::vector<Entry> entries) {
  auto& playlist = app.state<Playlist>();
  const std::size_t added = entries.size();
  auto snapshot = playlist.append(std::move(entries));
  if (!snapshot) return 0;
  send_changed(app, *snapshot);
  request_save(app);
  // The snapshot comes from the append's own lock, so its length less the added count is the first
  // new index: 3 entries added to 10 give 13 - 3 = 10.
  return snapshot->entries.size() - added;
}

void emit_playlist_changed(App& app) { send_changed(app, app.state<Playlist>().snapshot()); }

PlaylistSnapshot emit_playlist_changed_and_save(App& app, std::optional<PlaylistSnapshot> snapshot) {
  if (!snapshot) return app.state<Playlist>().snapshot();
  request_save(app);
  send_changed(app, *snapshot);
  return std::move(*snapshot);
}

void emit_playlist_snapshot(App& app, const PlaylistSnapshot& snapshot) { send_changed(app, snapshot); }

void emit_playlist_snapshot(App& app, PlaylistSnapshot snapshot, GrowingSnapshotText& text) {
  if (!app.has_listeners("playlist:changed")) {
    // The snapshot can be moved away because send_changed_text reads its snapshot argument only
    // for listeners; an empty one fills the place.
    send_changed_text(app, {}, text.text(std::move(snapshot)));
    return;
  }
  // text keeps what it is given, so it gets a copy and the original remains for the listeners'
  // Json.
  auto written = text.text(snapshot);
  send_changed_text(app, snapshot, std::move(written));
}

void emit_playlist_rejected(App& app, std::size_t count) {
  if (count == 0) return;
  broadcast_logged(app, "playlist:rejected", Json(static_cast<std::uint64_t>(count)),
            "nie mogę zgłosić nieobsługiwanych plików: ", kPlaylistLog);
}

PlaylistSnapshot emit_playlist_move(App& app, MoveResult move) {
  if (!move.snapshot) return app.state<Playlist>().snapshot();
  // Sent even when the move chose nothing, for example after a select past the end; only the play
  // depends on a chosen entry.
  broadcast_logged(app, "playlist:current", to_json(current_of(*move.snapshot)),
            "nie mogę rozgłosić wskazanej pozycji: ", kPlaylistLog);
  request_save(app);
  if (!move.chosen)
    log::info(kPlaylistLog, "nie ma dokąd przeskoczyć");
  else
    request_play(app, *move.chosen);
  return std::move(*move.snapshot);
}

}  // namespace nuvra
