/*
 * Holds the shared operations on the Spotify state: loading and saving the account, building and
 * broadcasting its status, recording errors and signing out. File access, sign-out and failure
 * handling go through the oauth helpers, which receive the Spotify-specific parts as arguments or
 * lambdas. Status is gathered under separate locks.
 */
#include "spotify/account_store.h"

#include "youtube/oauth/account_fields.h"
#include "youtube/oauth/account_file.h"

namespace nuvra::spotify {

Json to_json(const SpotifyStatus& s) {
  Json j = Json::object();
  j["configured"] = s.configured;
  j["connected"] = s.connected;
  j["user"] = oauth::optional_json(s.user);
  j["busy"] = s.busy;
  j["loading"] = s.loading;
  j["lists"] = to_json(s.lists);
  j["loaded"] = oauth::optional_json(s.loaded);
  j["error"] = oauth::optional_json(s.error);
  j["redirect"] = "http://127.0.0.1";
  return j;
}

namespace {
constexpr const char* kFile = "spotify-account.json";
}  // namespace

void load_spotify_account(App& app) {
  auto& s = app.state<Spotify>();
  oauth::load_account(kLog, kFile, s.account_mutex, s.account, read_account_text);
}

void save_spotify_account(App& app) { save_spotify_account(app.state<Spotify>()); }

void save_spotify_account(Spotify& s) {
  oauth::save_account(kLog, kFile, "nie mogę złożyć danych Spotify do zapisu: ", s.account_mutex, s.account,
                      write_account_text);
}

Stored account_copy(const Spotify& s) {
  // The returned copy is made before the lock is released, so callers can read it without locking.
  std::lock_guard lock(s.account_mutex);
  return s.account;
}

// The locks are taken one after another, never nested. The fields can therefore come from slightly
// different moments if another thread changes the state meanwhile.
SpotifyStatus spotify_status(const Spotify& s) {
  SpotifyStatus st;
  {
    std::lock_guard lock(s.account_mutex);
    st.configured = !s.account.client_id.empty();
    // Connected means only that a refresh token is stored; nothing is asked of the server here.
    st.connected = s.account.refresh_token.has_value();
    st.user = s.account.user;
    st.lists = s.account.lists;
  }
  st.busy = s.busy.load();
  st.loading = s.loading.load();
  {
    std::lock_guard lock(s.loaded_mutex);
    st.loaded = s.loaded;
  }
  {
    std::lock_guard lock(s.error_mutex);
    st.error = s.error;
  }
  return st;
}

void emit_spotify_changed(App& app) {
  auto* s = app.try_state<Spotify>();
  // Without a registered Spotify state there is nothing to report, so the call does nothing.
  if (!s) return;
  app.emit("spotify:changed", to_json(spotify_status(*s)));
}

void set_spotify_error(Spotify& s, std::optional<std::string> text) { oauth::set_error(s, std::move(text)); }

void forget_spotify_account(Spotify& s) {
  oauth::forget_sign_in(s, [&] {
    s.account.refresh_token.reset();
    s.account.user.reset();
    s.account.lists.clear();
  });
}

void report_spotify_failure(App& app, const std::string& text) {
  auto& s = app.state<Spotify>();
  // The sign-in must be forgotten before saving, or the file would be written with the old token
  // still in it.
  oauth::report_failure(app, s, text, [&] {
    forget_spotify_account(s);
    save_spotify_account(app);
  });
}

void spotify_clear_loaded(App& app) {
  auto* s = app.try_state<Spotify>();
  // The null test comes first because clear_loaded needs the state itself.
  if (s && oauth::clear_loaded(*s)) emit_spotify_changed(app);
}

}  // namespace nuvra::spotify
