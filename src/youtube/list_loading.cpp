/*
 * Runs the two list jobs from claim to end. A command claims the `loading` flag, notes the
 * generation and starts a thread; the thread fetches through the data API, checks that the
 * generation still holds, stores or reports the result and releases the flag. Once its body runs,
 * a job must reach end_job, since a flag left set would turn away each later reload and load.
 */
#include "youtube/list_loading.h"

#include <functional>

#include "library/library_hooks.h"
#include "platform/log.h"
#include "playlist/playlist.h"
#include "playlist/queue_events.h"
#include "youtube/account_store.h"
#include "youtube/data_api.h"
#include "youtube/google_client.h"
#include "youtube/oauth/job_thread.h"
#include "youtube/oauth/queue_list.h"

namespace nuvra::youtube {

namespace {

// Steps 1 to 4 of both commands; false when nothing is to start.
bool claim_job(App& app, const char* first_stage) {
  auto& s = app.state<Youtube>();
  // Checked before the flag is touched, so a signed-out account leaves without having claimed
  // anything.
  if (!youtube_refresh_token(s)) return false;
  // The exchange sets the flag and returns its old value in one step, so of two simultaneous
  // commands just one sees false. The other leaves the running job's error and progress untouched.
  if (s.loading.exchange(true)) return false;
  set_youtube_error(s, std::nullopt);
  set_youtube_progress(app, first_stage, 0, 0);
  return true;
}

// The job's closing steps.
void end_job(App& app) {
  // Released before the progress is cleared, so whoever reacts to that already finds the job over.
  app.state<Youtube>().loading.store(false);
  clear_youtube_progress(app);
}

// Starts the claimed job's thread. The answer is the status the command left: the thread may
// end before the command does.
Json start_list_job(App& app, const char* name, std::function<void(std::uint64_t)> body) {
  auto& s = app.state<Youtube>();
  // Noted on the command's side and not inside the thread, so that a sign-out between the two is
  // noticed by the job.
  const std::uint64_t generation = s.generation.load();
  Json answer = status_json(app);
  if (oauth::start_job(&s.loading, name, kLog, [body = std::move(body), generation] { body(generation); }))
    return answer;
  clear_youtube_progress(app);
  return status_json(app);
}

}  // namespace

Json youtube_reload(App& app) {
  if (!claim_job(app, "lists")) return status_json(app);
  return start_list_job(app, "youtube-reload", [&app](std::uint64_t g) { run_youtube_reload(app, g); });
}

Json youtube_load(App& app, const std::string& list) {
  if (!claim_job(app, "tracks")) return status_json(app);
  // `list` is copied into the job because the argument may be gone when the thread reads it; `app`
  // is held by reference and must outlive the thread.
  return start_list_job(app, "youtube-load", [&app, list](std::uint64_t g) { run_youtube_load(app, list, g); });
}

void run_youtube_reload(App& app, std::uint64_t generation) {
  auto& s = app.state<Youtube>();
  const YoutubeSettings settings = youtube_settings();
  auto lists = load_youtube_lists(app, account_get(app), settings, oauth::while_generation(s, generation));
  // Comes before the look at the result, so that neither lists nor an error from an earlier
  // sign-in reach the present one.
  if (s.generation.load() != generation) {
    // Signed out (or signed in anew) meanwhile: nothing of this job is kept.
  } else if (!lists) {
    log::warn(kLog, "nie mogę pobrać playlist: " + lists.error());
    report_youtube_failure(app, lists.take_error());
  } else {
    log::info(kLog, "playlisty z YouTube: " + std::to_string(lists->size()));
    bool kept = false;
    {
      std::lock_guard lock(s.account_mutex);
      // Asked again under the lock, as the generation may have changed since the first check.
      // `kept` carries the outcome out, so that the save starts with the mutex released.
      if (s.generation.load() == generation) {
        s.account.lists = std::move(*lists);
        kept = true;
      }
    }
    if (kept) save_youtube_account(app);
  }
  end_job(app);
}

void run_youtube_load(App& app, const std::string& list, std::uint64_t generation) {
  auto& s = app.state<Youtube>();
  const YoutubeSettings settings = youtube_settings();
  const oauth::StillWanted wanted = oauth::while_generation(s, generation);
  // An empty id is let through to load_youtube_items. Other text must have the form of a list id,
  // or it becomes an error without any request and takes the same path as a failed download.
  Result<std::vector<YoutubeVideo>> videos =
      list.empty() || is_list_id(list) ? load_youtube_items(app, account_get(app), list, settings, wanted)
                                       : Result<std::vector<YoutubeVideo>>(fail("nieprawidłowy identyfikator playlisty"));
  if (s.generation.load() != generation) {
    // Signed out meanwhile: the job leaves nothing behind.
  } else if (videos) {
    std::vector<Entry> entries = youtube_entries(*videos, settings);
    log::info(kLog, "wczytuję z YouTube " + std::to_string(entries.size()) + " utworów");
    replace_playlist_with_youtube(app, list, std::move(entries));
  } else {
    log::warn(kLog, "nie mogę wczytać playlisty z YouTube: " + videos.error());
    report_youtube_failure(app, videos.take_error());
  }
  end_job(app);
}

// Shared by the load job and youtube_adopt. The callback clears the other service's loaded mark
// through its port, so this code need not know that service's state.
void replace_playlist_with_youtube(App& app, const std::string& list, std::vector<Entry> entries) {
  oauth::replace_queue_with_list(app, app.state<Youtube>(), list, std::move(entries),
                                 [](App& a) { a.port<SpotifyQueueMark>().clear(a); });
}

}  // namespace nuvra::youtube
