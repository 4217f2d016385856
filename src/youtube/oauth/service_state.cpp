/*
 * Changes the in-memory sign-in state of an account service while jobs may run on other threads.
 * Each function locks one mutex at a time, the one that belongs to the field it touches. The
 * generation counter links them: forget_sign_in raises it, and take_rotated_refresh compares it
 * before storing a token.
 */
#include "youtube/oauth/service_state.h"

#include "settings/language.h"

namespace nuvra::oauth {

void set_error(ServiceState& s, std::optional<std::string> text) {
  std::lock_guard lock(s.error_mutex);
  s.error = std::move(text);
}

void forget_sign_in(ServiceState& s, const std::function<void()>& clear_account) {
  // Raised before the account is cleared, so a job that gets the account lock after the clearing
  // already sees a changed generation and cannot put its token back.
  s.generation.fetch_add(1);
  {
    std::lock_guard lock(s.account_mutex);
    clear_account();
  }
  {
    std::lock_guard lock(s.loaded_mutex);
    s.loaded.reset();
  }
  std::lock_guard lock(s.token_mutex);
  s.token.reset();
}

bool take_rotated_refresh(ServiceState& s, std::optional<std::string>& refresh, const Json& answer,
                          std::uint64_t generation) {
  if (!answer.is_object()) return false;
  auto it = answer.find("refresh_token");
  if (it == answer.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return false;
  std::lock_guard lock(s.account_mutex);
  // Compared under the account lock, so a sign-out cannot clear the account between the test and
  // the store. An answer that repeats the current token gives false, which spares the caller a
  // save.
  if (s.generation.load() != generation || refresh == it->get_ref<const std::string&>()) return false;
  refresh = it->get<std::string>();
  return true;
}

bool clear_loaded(ServiceState& s) {
  std::lock_guard lock(s.loaded_mutex);
  if (!s.loaded) return false;
  s.loaded.reset();
  return true;
}

bool consent_refused(std::string_view text) { return text.find("invalid_grant") != std::string_view::npos; }

void report_failure(App& app, ServiceState& s, const std::string& text, const std::function<void()>& sign_out) {
  if (consent_refused(text)) {
    sign_out();
    // Set after `sign_out`, so this message is the one that stays.
    set_error(s, localized(app, "zgoda wygasła — zaloguj się jeszcze raz", "consent expired — sign in again"));
    return;
  }
  set_error(s, text);
}

}  // namespace nuvra::oauth
