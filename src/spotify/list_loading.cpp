/*
 * Turns Spotify tracks into queue entries along two routes: picked tracks come straight from the
 * track cache, while whole lists are read by a job thread that `start_spotify_load` launches.
 * `loading` is claimed before the job and cleared at its end. The generation noted at the start
 * tells the job whether the sign-in it works for still stands.
 */
#include "spotify/list_loading.h"

#include "library/library_hooks.h"
#include "platform/log.h"
#include "platform/tasks.h"
#include "playlist/playlist.h"
#include "playlist/queue_events.h"
#include "settings/language.h"
#include "spotify/account_store.h"
#include "spotify/web_api.h"
#include "youtube/oauth/job_thread.h"
#include "youtube/oauth/queue_list.h"

namespace nuvra::spotify {

Entry spotify_entry(const SpotifyTrack& t) {
  Entry e;
  e.path = "spotify:track:" + t.id;
  e.title = t.artist.empty() ? t.title : t.artist + " — " + t.title;
  e.duration = t.duration;
  e.source = EntrySource::Spotify;
  return e;
}

Result<std::size_t> add_spotify_tracks(App& app, Spotify& s, const std::vector<std::string>& ids) {
  std::vector<Entry> entries;
  {
    std::lock_guard lock(s.tracks_mutex);
    for (const std::string& id : ids) {
      // Malformed or uncached ids are skipped silently: of three ids with one unknown, two are
      // appended. The call fails only when none is left.
      if (!is_spotify_id(id)) continue;
      auto it = s.tracks.find(id);
      if (it != s.tracks.end()) entries.push_back(spotify_entry(it->second));
    }
  }
  if (entries.empty()) return fail("nie znam tych utworów");
  return append_entries(app, std::move(entries));
}

Json start_spotify_load(App& app, Spotify& s, const std::string& list, bool append) {
  if (!spotify_status(s).connected) return to_json(spotify_status(s));
  // The exchange returns the old value, so of two simultaneous callers one sees false and goes on,
  // and the other just gets the status.
  if (s.loading.exchange(true)) return to_json(spotify_status(s));
  set_spotify_error(s, std::nullopt);
  // Read before the thread starts, so a sign-out that comes before the job's first request is
  // noticed as well.
  const std::uint64_t generation = s.generation.load();
  oauth::start_job(&s.loading, "spotify-load", kLog, [&app, list, append, generation] { run_spotify_load(app, list, append, generation); });
  emit_spotify_changed(app);
  return to_json(spotify_status(s));
}

void run_spotify_load(App& app, const std::string& list, bool append, std::uint64_t generation) {
  auto& s = app.state<Spotify>();
  auto tracks = load_spotify_items(s, list, spotify_settings(), oauth::while_generation(s, generation));
  // Signed out (or another client set) meanwhile: the job leaves nothing behind.
  if (s.generation.load() != generation) {
  } else if (tracks) {
    remember_spotify_tracks(s, *tracks);
    if (append) {
      std::vector<Entry> entries;
      for (const SpotifyTrack& t : *tracks) entries.push_back(spotify_entry(t));
      append_entries(app, std::move(entries));
    } else {
      replace_playlist_with_spotify(app, list, *tracks);
    }
  } else {
    std::string text = tracks.error();
    // The status is recognised by its text alone: `describe_spotify_error` writes it in
    // parentheses, so the two wordings must change together.
    if (text.find("(403)") != std::string::npos && list != "liked")
      text = localized(app, "Spotify udostępnia zawartość tylko własnych i współdzielonych playlist",
                       "Spotify only exposes the contents of your own and collaborative playlists");
    report_spotify_failure(app, text);
  }
  // Cleared before the broadcast, so whoever reacts to it can already start the next load.
  s.loading.store(false);
  emit_spotify_changed(app);
}

void replace_playlist_with_spotify(App& app, const std::string& list, const std::vector<SpotifyTrack>& tracks) {
  std::vector<Entry> entries;
  entries.reserve(tracks.size());
  for (const SpotifyTrack& t : tracks) entries.push_back(spotify_entry(t));
  oauth::replace_queue_with_list(app, app.state<Spotify>(), list, std::move(entries),
                                 [](App& a) { a.port<YoutubeQueueMark>().clear(a); });
}

}  // namespace nuvra::spotify
