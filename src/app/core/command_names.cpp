/*
 * Maps a command's name to the mode it runs in, and builds the answer for pool work that ended in
 * an exception. The dispatcher asks find_command first: no entry means the call is not taken,
 * otherwise the entry's mode picks how the handler runs. Only the Pool path goes on to
 * pool_failure_answer. The table is constant after static initialisation, so lookups from several
 * threads need no lock.
 */
#include "app/core/command_names.h"

#include <array>

namespace nuvra {
namespace {
// A Sync handler runs inside dispatch_command, so the caller waits until it has finished; slow
// work in such a row holds the caller up.
constexpr RunMode S = RunMode::Sync;
constexpr RunMode T = RunMode::Task;
constexpr RunMode P = RunMode::Pool;

// Each name is a view of a string literal, so a copied entry stays valid for the whole run. A row
// here gives only the mode: the handler is looked up separately in the CommandTable, and a name
// without one is answered as not available.
const std::vector<CommandSpec> kSpecs = {
    // application core
    {"settings_snapshot", S}, {"language", S}, {"language_set", S}, {"screen_kind", S},
    {"screen_kind_set", S}, {"screen_vis", S}, {"screen_vis_set", S}, {"screen_crt", S},
    {"screen_crt_set", S}, {"visualisation_active", S}, {"visualisation_active_set", S},
    {"visual_style_set", S}, {"visualiser_mode", S}, {"set_visualiser_mode", S},
    {"slider_grip", S}, {"slider_grip_set", S}, {"slider_round", S}, {"slider_round_set", S},
    {"clock_countdown", S}, {"set_clock_countdown", S}, {"playback_modes", S},
    {"set_playback_modes", S},
    {"playlist_toggle", T}, {"library_toggle", T}, {"lyrics_toggle", T}, {"eq_toggle", T},
    {"turntable_toggle", T}, {"cassette_toggle", T},
    {"playlist_visible", S}, {"library_visible", S}, {"lyrics_visible", S}, {"eq_visible", S},
    {"turntable_visible", S}, {"cassette_visible", S}, {"tube_visible", S},
    {"tube_show", P}, {"tube_hide", S}, {"lyrics_hide", S}, {"options_show", T},
    {"options_tab", S}, {"show_about", T}, {"window_ready", S}, {"screen_blocked", S},
    {"screen_heartbeat", S}, {"window_drag_started", S}, {"window_drag_finished", S},
    {"about_open", S}, {"reveal", S}, {"eq_save", S}, {"quit", S},
    // audio engine
    {"audio_load", P}, {"audio_play", S}, {"audio_pause", S}, {"audio_stop", S},
    {"audio_seek", S}, {"audio_set_volume", S}, {"audio_set_balance", S}, {"audio_state", S},
    {"audio_listen", S}, {"audio_unlisten", S}, {"audio_spectrum", S}, {"audio_waveform", S},
    {"audio_visual_watch", S}, {"audio_visual_unwatch", S},
    {"audio_mood", S}, {"audio_extensions", S}, {"eq_state", S}, {"eq_set", S},
    {"eq_on_set", S}, {"skip_silence", S}, {"skip_silence_set", S}, {"level_match", S},
    {"level_match_set", S},
    // playlist and library
    {"playlist_view", S}, {"playlist_add", P}, {"playlist_select", S}, {"playlist_next", S},
    {"playlist_previous", S}, {"playlist_remove", S}, {"playlist_clear", S},
    {"playlist_cut", P}, {"playlist_load_streams", S}, {"library_view", S},
    {"library_create", S}, {"library_rename", S}, {"library_remove", S},
    {"library_activate", S}, {"library_set_favorite", S}, {"tags_read", P},
    {"tags_write", P}, {"cover", P}, {"handoff_start", S}, {"handoff_stop", S},
    // internet sources and lyrics
    {"source_search", P}, {"source_load", P}, {"lyrics_current", P},
    // skins, add-ons and visualisations
    {"skin_list", P}, {"skin_active", P}, {"skin_set", P}, {"skin_install", P},
    {"skin_remove", P}, {"skin_folder", S}, {"visual_packs", P}, {"plugin_remove", P},
    // stem separation
    {"deconstruct", P},
    // youtube
    {"youtube_status", S}, {"youtube_configure", S}, {"youtube_connect", S},
    {"youtube_disconnect", S}, {"youtube_reload", S}, {"youtube_load", S}, {"youtube_pin", S},
    {"youtube_unpin", S}, {"youtube_adopt", S}, {"youtube_progress", S},
    {"youtube_player_url", S}, {"youtube_watch", T}, {"youtube_web_hole", S},
    // spotify
    {"spotify_status", S}, {"spotify_configure", S}, {"spotify_connect", S},
    {"spotify_disconnect", S}, {"spotify_reload", S}, {"spotify_load", S}, {"spotify_add", S},
    {"spotify_search", P}, {"spotify_token", P}, {"spotify_player_url", S},
};
}  // namespace

const std::vector<CommandSpec>& command_specs() { return kSpecs; }

std::optional<CommandSpec> find_command(std::string_view name) {
  const size_t n = name.size();
  // Rejects by length before any text is compared. The bounds follow the table: "quit" has 4 bytes
  // and "visualisation_active_set" has 24. They must be kept in step with it, since a new name of
  // 22 bytes would sit in the table and still not be found until this line changes.
  if (n < 4 || n > 24 || n == 22 || n == 23) return std::nullopt;
  for (const auto& s : kSpecs)
    if (s.name.size() == n && s.name == name) return s;
  return std::nullopt;
}

Answer pool_failure_answer(App& app, const RowOptions& row, const std::string& cause) {
  // A fixed value from the row wins over any text, and the cause is then dropped. on_abort runs on
  // the thread that calls this, which for the dispatcher is the pool's.
  if (row.on_abort) return Answer(row.on_abort(app));
  // The prefix is joined to the cause as it stands, so a row's own prefix must bring its
  // separator. With an empty prefix and the cause "x" the answer is "praca w tle przerwana: x".
  const std::string prefix = row.abort_prefix.empty() ? "praca w tle przerwana: " : row.abort_prefix;
  return Answer::failure(prefix + cause);
}

}  // namespace nuvra
