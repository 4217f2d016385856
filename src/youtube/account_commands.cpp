/*
 * Changes the shared `Youtube` state and then answers with a status built afterwards, so the
 * caller sees the result of its own command.
 */
#include "youtube/account_commands.h"

#include <algorithm>

#include "common/utf8.h"
#include "youtube/account_store.h"

namespace nuvra::youtube {

Json youtube_configure(App& app, const std::string& client_id, const std::string& client_secret) {
  auto& s = app.state<Youtube>();
  {
    // The lock ends with this block: building the status locks `account_mutex` again, which would
    // deadlock if it were still held.
    std::lock_guard lock(s.account_mutex);
    s.account.client_id = trim_unicode(client_id);
    s.account.client_secret = trim_unicode(client_secret);
  }
  set_youtube_error(s, std::nullopt);
  save_youtube_account(app);
  emit_youtube_changed(app);
  return status_json(app);
}

Json youtube_disconnect(App& app) {
  auto& s = app.state<Youtube>();
  forget_youtube_account(s);
  set_youtube_error(s, std::nullopt);
  save_youtube_account(app);
  // This also broadcasts, so signing out needs no separate `emit_youtube_changed`.
  clear_youtube_progress(app);
  return status_json(app);
}

Json youtube_progress(App& app, bool active, const std::string& stage, std::uint64_t done, std::uint64_t total) {
  if (!active) {
    clear_youtube_progress(app);
  } else {
    // Both counts are capped: 25000 of 12000 becomes 10000 of 10000.
    constexpr std::uint64_t kMost = 10'000;
    set_youtube_progress(app, known_stage(stage) ? stage : "waiting", std::min(done, kMost), std::min(total, kMost));
  }
  return status_json(app);
}

}  // namespace nuvra::youtube
