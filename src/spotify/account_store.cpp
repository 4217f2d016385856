#include "spotify/account_store.h"

#include "platform/log.h"
#include "settings/language.h"
#include "youtube/oauth/account_file.h"

namespace nuvra::spotify {

Json to_json(const SpotifyStatus& s) {
  Json j = Json::object();
  j["configured"] = s.configured;
  j["connected"] = s.connected;
  j["user"] = s.user ? Json(*s.user) : Json(nullptr);
  j["busy"] = s.busy;
  j["loading"] = s.loading;
  j["lists"] = to_json(s.lists);
  j["loaded"] = s.loaded ? Json(*s.loaded) : Json(nullptr);
  j["error"] = s.error ? Json(*s.error) : Json(nullptr);
  j["redirect"] = "http://127.0.0.1";
  return j;
}

namespace {
constexpr const char* kFile = "spotify-account.json";
}  // namespace

void load_spotify_account(App& app) {
  auto& s = app.state<Spotify>();
  auto path = oauth::account_path(kLog, kFile);
  if (!path) return;
  oauth::read_account_file(*path, kLog, [&](const std::string& text) -> Result<void> {
    auto stored = read_account_text(text, oauth::user_secret_form());
    if (!stored) return stored.take_error();
    std::lock_guard lock(s.account_mutex);
    s.account = std::move(*stored);
    return {};
  });
}

void save_spotify_account(App& app) {
  auto& s = app.state<Spotify>();
  auto path = oauth::account_path(kLog, kFile);
  if (!path) return;
  std::lock_guard lock(s.account_mutex);
  oauth::write_account_file(*path, kLog, "nie mogę złożyć danych Spotify do zapisu: ",
                            [&] { return write_account_text(s.account, oauth::user_secret_form()); });
}

Stored account_copy(const Spotify& s) {
  std::lock_guard lock(s.account_mutex);
  return s.account;
}

SpotifyStatus spotify_status(const Spotify& s) {
  SpotifyStatus st;
  {
    std::lock_guard lock(s.account_mutex);
    st.configured = !s.account.client_id.empty();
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
  if (!s) return;
  app.emit("spotify:changed", to_json(spotify_status(*s)));
}

void set_spotify_error(Spotify& s, std::optional<std::string> text) {
  std::lock_guard lock(s.error_mutex);
  s.error = std::move(text);
}

void forget_spotify_account(Spotify& s) {
  s.generation.fetch_add(1);
  {
    std::lock_guard lock(s.account_mutex);
    s.account.refresh_token.reset();
    s.account.user.reset();
    s.account.lists.clear();
  }
  {
    std::lock_guard lock(s.loaded_mutex);
    s.loaded.reset();
  }
  std::lock_guard lock(s.token_mutex);
  s.token.reset();
}

void report_spotify_failure(App& app, const std::string& text) {
  auto& s = app.state<Spotify>();
  if (text.find("invalid_grant") != std::string::npos) {
    forget_spotify_account(s);
    save_spotify_account(app);
    set_spotify_error(s, localized(app, "zgoda wygasła — zaloguj się jeszcze raz", "consent expired — sign in again"));
    return;
  }
  set_spotify_error(s, text);
}

void spotify_clear_loaded(App& app) {
  auto* s = app.try_state<Spotify>();
  if (!s) return;
  {
    std::lock_guard lock(s->loaded_mutex);
    if (!s->loaded) return;
    s->loaded.reset();
  }
  emit_spotify_changed(app);
}

}  // namespace nuvra::spotify
