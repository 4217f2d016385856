/*
 * Keeps the in-memory YouTube account, progress and error in step with the account file and with
 * the windows that listen for changes. Changes are made under the mutex of the part concerned;
 * `youtube_status` then gathers the parts into one snapshot, which is both the answer to commands
 * and the content of the broadcast. Since the snapshot takes those mutexes itself, a function must
 * release its own lock before it broadcasts or asks for the status.
 */
#include "youtube/account_store.h"

#include <array>

#include "youtube/oauth/account_fields.h"
#include "youtube/oauth/account_file.h"

namespace nuvra::youtube {

namespace {
constexpr const char* kFile = "youtube.json";
// `youtube_progress` replaces a stage missing from this list with "waiting", so a new stage must
// be added here before a window can report it.
constexpr std::array<std::string_view, 6> kStages = {"login", "lists", "waiting", "tracks", "details", "titles"};

using oauth::optional_json;
}  // namespace

bool known_stage(std::string_view stage) {
  for (std::string_view s : kStages)
    if (s == stage) return true;
  return false;
}

Json to_json(const YoutubeProgress& p) {
  Json j = Json::object();
  j["active"] = p.active;
  j["stage"] = p.stage;
  j["done"] = p.done;
  j["total"] = p.total;
  return j;
}

Json to_json(const YoutubeStatus& s) {
  Json j = Json::object();
  j["configured"] = s.configured;
  j["needs_own_client"] = s.needs_own_client;
  j["connected"] = s.connected;
  j["channel"] = optional_json(s.channel);
  j["busy"] = s.busy;
  j["loading"] = s.loading;
  j["lists"] = to_json(s.lists);
  j["pinned"] = to_json(s.pinned);
  j["loaded"] = optional_json(s.loaded);
  j["progress"] = to_json(s.progress);
  j["error"] = optional_json(s.error);
  return j;
}

std::optional<std::string> youtube_json_path() { return oauth::account_path(kLog, kFile); }

void load_youtube_account(App& app) {
  auto& s = app.state<Youtube>();
  oauth::load_account(kLog, kFile, s.account_mutex, s.account, read_account_text);
}

void save_youtube_account(App& app) { save_youtube_account(app.state<Youtube>()); }

void save_youtube_account(Youtube& s) {
  oauth::save_account(kLog, kFile, "nie mogę złożyć danych konta do zapisu: ", s.account_mutex, s.account,
                      write_account_text);
}

std::optional<OauthClient> youtube_client(const Youtube& s, const YoutubeSettings& settings) {
  {
    // Id and secret are copied under one lock, so they belong together even if `youtube_configure`
    // runs meanwhile. The id alone decides: a secret stored with an empty id is ignored.
    std::lock_guard lock(s.account_mutex);
    if (!s.account.client_id.empty()) return OauthClient{s.account.client_id, s.account.client_secret};
  }
  return settings.builtin_client;
}

YoutubeStatus youtube_status(const Youtube& s, const YoutubeSettings& settings) {
  YoutubeStatus st;
  // Held until the return, while the other three mutexes are taken one after another inside it.
  // Code that holds one of those and then asks for `account_mutex` could deadlock with this
  // function.
  std::lock_guard account(s.account_mutex);
  st.connected = s.account.refresh_token.has_value();
  st.channel = s.account.channel;
  st.lists = s.account.lists;
  st.pinned = s.account.pinned;
  st.configured = !s.account.client_id.empty() || settings.builtin_client.has_value();
  // Depends on the build alone: once the user has entered a client in a build without one,
  // `configured` and `needs_own_client` are both true.
  st.needs_own_client = !settings.builtin_client.has_value();
  st.busy = s.busy.load();
  st.loading = s.loading.load();
  {
    std::lock_guard lock(s.loaded_mutex);
    st.loaded = s.loaded;
  }
  {
    std::lock_guard lock(s.progress_mutex);
    st.progress = s.progress;
  }
  {
    std::lock_guard lock(s.error_mutex);
    st.error = s.error;
  }
  return st;
}

Json status_json(App& app) { return to_json(youtube_status(app.state<Youtube>(), youtube_settings())); }

void emit_youtube_changed(App& app) {
  // Without the state there is no status to send, and `status_json` requires the state to exist.
  if (!app.try_state<Youtube>()) return;
  // The framework logs a broadcast it cannot deliver.
  app.emit("youtube:changed", status_json(app));
}

void set_youtube_progress(App& app, std::string stage, std::uint64_t done, std::uint64_t total) {
  auto& s = app.state<Youtube>();
  {
    std::lock_guard lock(s.progress_mutex);
    // With a known total, 7 of 5 becomes 5 of 5; with total 0, meaning not known yet, 7 stays 7.
    s.progress = YoutubeProgress{true, std::move(stage), total > 0 && done > total ? total : done, total};
  }
  emit_youtube_changed(app);
}

void clear_youtube_progress(App& app) {
  auto& s = app.state<Youtube>();
  {
    std::lock_guard lock(s.progress_mutex);
    s.progress = YoutubeProgress{};
  }
  emit_youtube_changed(app);
}

void set_youtube_error(Youtube& s, std::optional<std::string> text) { oauth::set_error(s, std::move(text)); }

void forget_youtube_account(Youtube& s) {
  oauth::forget_sign_in(s, [&] {
    s.account.refresh_token.reset();
    s.account.channel.reset();
    s.account.lists.clear();
  });
}

bool consent_refused(const Error& e) { return oauth::consent_refused(e.message); }

void report_youtube_failure(App& app, const Error& e) {
  auto& s = app.state<Youtube>();
  oauth::report_failure(app, s, e.message, [&] {
    // Forgetting comes first so that the file is saved without the refused token; in the reverse
    // order the next start would load it again.
    forget_youtube_account(s);
    save_youtube_account(app);
  });
}

void youtube_clear_loaded(App& app) {
  auto* s = app.try_state<Youtube>();
  if (s && oauth::clear_loaded(*s)) emit_youtube_changed(app);
}

Stored youtube_account_copy(const Youtube& s) {
  std::lock_guard lock(s.account_mutex);
  return s.account;
}

}  // namespace nuvra::youtube
