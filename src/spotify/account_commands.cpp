/*
 * Changes the account on command and answers with the resulting status. Configure and disconnect
 * edit the state, save the file and then broadcast. Reload claims the loading flag and starts a
 * job, which stores the fetched lists only while the generation it was started with is still
 * current.
 */
#include "spotify/account_commands.h"

#include "settings/language.h"
#include "sources/reply_fields.h"
#include "spotify/account_store.h"
#include "spotify/list_loading.h"
#include "spotify/web_api.h"
#include "youtube/oauth/job_thread.h"

namespace nuvra::spotify {

namespace {
// The empty id is accepted so that a configured client id can be removed.
bool ascii_alnum_or_empty(std::string_view id) { return id.empty() || is_spotify_id(id); }
}  // namespace

Json spotify_configure(App& app, const std::string& client_id) {
  auto& s = app.state<Spotify>();
  const std::string id(trim_unicode(client_id));
  const bool valid = ascii_alnum_or_empty(id);
  // An invalid id leaves the account untouched and only sets the error below.
  if (valid) {
    bool changed = false;
    {
      std::lock_guard lock(s.account_mutex);
      // Entering the same id again keeps the sign-in; only a different one drops the token, user
      // and lists.
      if (id != s.account.client_id) {
        s.account.client_id = id;
        s.account.refresh_token.reset();
        s.account.user.reset();
        s.account.lists.clear();
        changed = true;
      }
    }
    // A token of the old client must not serve the new one, and a job of the old client must
    // not store what it finds.
    if (changed) {
      // The account lock is already released, so the account and token mutexes are not held
      // together here.
      s.generation.fetch_add(1);
      std::lock_guard lock(s.token_mutex);
      s.token.reset();
    }
  }
  set_spotify_error(s, valid ? std::nullopt
                             : std::optional<std::string>(localized(app, "identyfikator klienta ma tylko litery i cyfry",
                                                                    "the client ID contains only letters and digits")));
  save_spotify_account(app);
  emit_spotify_changed(app);
  return to_json(spotify_status(s));
}

Json spotify_disconnect(App& app) {
  auto& s = app.state<Spotify>();
  forget_spotify_account(s);
  set_spotify_error(s, std::nullopt);
  save_spotify_account(app);
  emit_spotify_changed(app);
  return to_json(spotify_status(s));
}

Json spotify_reload(App& app) {
  auto& s = app.state<Spotify>();
  if (!spotify_status(s).connected) return to_json(spotify_status(s));
  // The exchange tests and claims the flag in one step, so of two simultaneous calls only one
  // starts a job.
  if (s.loading.exchange(true)) return to_json(spotify_status(s));
  set_spotify_error(s, std::nullopt);
  // Read before the thread starts; read inside the job, it would miss a sign-out that happened in
  // between.
  const std::uint64_t generation = s.generation.load();
  // Broadcast before the thread can end and broadcast its own outcome (see spotify_connect).
  Json answer = to_json(spotify_status(s));
  emit_spotify_changed(app);
  if (!oauth::start_job(&s.loading, "spotify-reload", kLog, [&app, generation] { run_spotify_reload(app, generation); })) {
    // The earlier broadcast showed a load in progress, so listeners need the status again when no
    // thread starts.
    emit_spotify_changed(app);
    return to_json(spotify_status(s));
  }
  return answer;
}

void run_spotify_reload(App& app, std::uint64_t generation) {
  auto& s = app.state<Spotify>();
  auto lists = load_spotify_lists(app, s, spotify_settings(), oauth::while_generation(s, generation));
  if (s.generation.load() != generation) {
    // Signed out or another client set meanwhile: nothing of this job is kept.
  } else if (!lists) {
    report_spotify_failure(app, lists.error());
  } else {
    {
      std::lock_guard lock(s.account_mutex);
      s.account.lists = std::move(*lists);
    }
    save_spotify_account(app);
  }
  // Reached after success, failure and a stale generation alike. The flag must drop before the
  // broadcast, which reads it.
  s.loading.store(false);
  emit_spotify_changed(app);
}

}  // namespace nuvra::spotify
