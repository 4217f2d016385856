#include "spotify/account_store.h"

#include <filesystem>
#include <system_error>

#include "common/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "settings/language.h"

namespace nuvra::spotify {

Json to_json(const SpotifyStatus& s) {
  Json j = Json::object();
  j["configured"] = s.configured;
  j["connected"] = s.connected;
  j["user"] = s.user ? Json(*s.user) : Json(nullptr);
  j["busy"] = s.busy;
  j["loading"] = s.loading;
  Json lists = Json::array();
  for (const List& l : s.lists) lists.push_back(to_json(l));
  j["lists"] = std::move(lists);
  j["loaded"] = s.loaded ? Json(*s.loaded) : Json(nullptr);
  j["error"] = s.error ? Json(*s.error) : Json(nullptr);
  j["redirect"] = "http://127.0.0.1";
  return j;
}

std::optional<std::string> spotify_account_path() {
  auto dir = paths::roaming_dir();
  if (!dir) return std::nullopt;
  std::error_code ec;
  std::filesystem::create_directories(*dir, ec);
  if (ec) {
    log::warn(kLog, "nie mogę utworzyć " + *dir + ": " + ec.message());
    return std::nullopt;
  }
  return (std::filesystem::path(*dir) / "spotify-account.json").string();
}

void load_spotify_account(App& app) {
  auto& s = app.state<Spotify>();
  auto path = spotify_account_path();
  if (!path) return;
  bool missing = false;
  auto bytes = read_file(*path, &missing);
  if (!bytes) {
    if (!missing) log::warn(kLog, "nie mogę odczytać " + *path + ": " + bytes.error());
    return;
  }
  auto stored = read_account_text(*bytes, spotify_secret_form());
  if (!stored) {
    log::warn(kLog, "nie rozumiem " + *path + ": " + stored.error());
    std::error_code ec;
    std::filesystem::rename(*path, *path + ".broken", ec);
    if (ec) log::warn(kLog, "nie mogę odłożyć " + *path + ": " + ec.message());
    else log::warn(kLog, "odłożono nieczytelny plik jako " + *path + ".broken");
    return;
  }
  std::lock_guard lock(s.account_mutex);
  s.account = std::move(*stored);
}

void save_spotify_account(App& app) {
  auto& s = app.state<Spotify>();
  auto path = spotify_account_path();
  if (!path) return;
  std::lock_guard lock(s.account_mutex);
  auto text = write_account_text(s.account, spotify_secret_form());
  if (!text) {
    log::warn(kLog, "nie mogę złożyć danych Spotify do zapisu: " + text.error());
    return;
  }
  if (auto written = write_atomic(*path, *text); !written)
    log::warn(kLog, "nie mogę zapisać " + *path + ": " + written.error());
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
