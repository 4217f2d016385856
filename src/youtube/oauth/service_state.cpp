#include "youtube/oauth/service_state.h"

#include "settings/language.h"

namespace nuvra::oauth {

void set_error(ServiceState& s, std::optional<std::string> text) {
  std::lock_guard lock(s.error_mutex);
  s.error = std::move(text);
}

void forget_sign_in(ServiceState& s, const std::function<void()>& clear_account) {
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
    set_error(s, localized(app, "zgoda wygasła — zaloguj się jeszcze raz", "consent expired — sign in again"));
    return;
  }
  set_error(s, text);
}

}  // namespace nuvra::oauth
