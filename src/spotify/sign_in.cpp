/*
 * Carries one sign-in from the command to the saved account. `spotify_connect` claims `busy` and
 * starts a thread, whose body runs `spotify_login` and records the outcome as the status error.
 * The flow opens its listener before the browser, because the redirect address is part of the
 * consent address; it then trades the code for tokens, reads the profile and the lists, and saves
 * last. The generation noted at the start is compared again along the way, since a sign-out may
 * happen during any of the waits.
 */
#include "spotify/sign_in.h"

#include "platform/log.h"
#include "settings/language.h"
#include "spotify/account_store.h"
#include "spotify/list_loading.h"
#include "spotify/web_api.h"
#include "spotify/web_client.h"
#include "youtube/oauth/consent_page.h"
#include "youtube/oauth/job_thread.h"
#include "youtube/oauth/percent.h"
#include "youtube/oauth/redirect.h"
#include "youtube/oauth/tokens.h"

namespace nuvra::spotify {

Json spotify_connect(App& app) {
  auto& s = app.state<Spotify>();
  auto client = spotify_client_id(s);
  if (!client) {
    // `busy` has not been claimed yet at this point, so the command can simply be repeated once an
    // ID is entered.
    set_spotify_error(s, localized(app, "wpisz najpierw identyfikator klienta ze Spotify", "enter the Spotify client ID first"));
    emit_spotify_changed(app);
    return to_json(spotify_status(s));
  }
  if (s.busy.exchange(true)) return to_json(spotify_status(s));
  set_spotify_error(s, std::nullopt);
  const std::uint64_t generation = s.generation.load();
  // The busy status goes out before the thread starts: a thread that fails at once broadcasts its
  // end, and a busy status made here afterwards would be the last word the pages hear.
  Json answer = to_json(spotify_status(s));
  emit_spotify_changed(app);
  // When no thread starts, `answer` is out of date, as it was made while the sign-in counted as
  // running; a new status is built instead.
  if (!oauth::start_job(&s.busy, "spotify-login", kLog,
                        [&app, id = *client, generation] { spotify_login_thread(app, id, generation); })) {
    emit_spotify_changed(app);
    return to_json(spotify_status(s));
  }
  return answer;
}

void spotify_login_thread(App& app, const std::string& client_id, std::uint64_t generation) {
  auto& s = app.state<Spotify>();
  auto done = spotify_login(app, client_id, generation, spotify_settings());
  if (!done) {
    log::warn(kLog, "logowanie do Spotify nie powiodło się: " + done.error());
    // A failure can come after the tokens were taken in, for instance when the profile request is
    // refused, so the account is forgotten rather than left half set up.
    forget_spotify_account(s);
    set_spotify_error(s, done.error());
  } else {
    set_spotify_error(s, std::nullopt);
  }
  // Cleared only after the outcome is recorded: once `busy` is false another sign-in may start and
  // reset the error, and a later write from this thread would overwrite that.
  s.busy.store(false);
  emit_spotify_changed(app);
}

std::string display_name_or_id(const Json& profile) {
  if (profile.is_object()) {
    // A value that is not a string falls through to the next key: a null `display_name` with the
    // id "abc" gives "abc".
    for (const char* key : {"display_name", "id"}) {
      auto it = profile.find(key);
      if (it != profile.end() && it->is_string()) return it->get<std::string>();
    }
  }
  return "Spotify";
}

Result<void> spotify_login(App& app, const std::string& client_id, std::uint64_t generation,
                           const SpotifySettings& settings) {
  auto& s = app.state<Spotify>();
  auto listener = oauth::RedirectListener::open();
  if (!listener) return listener.take_error();
  const std::string redirect = listener->redirect_uri();
  // The verifier stays in this function until the token request, and the consent address carries
  // only its hash. `state` goes into the address too and is handed to the wait, which ties the
  // redirect to this sign-in.
  const std::string verifier = oauth::random_token();
  const std::string state = oauth::random_token();
  const std::string challenge = oauth::pkce_challenge(verifier);
  const std::string address =
      settings.accounts + "/authorize?" +
      oauth::form_body({{"client_id", client_id},   {"response_type", "code"},
                        {"redirect_uri", redirect}, {"scope", kScope},
                        {"code_challenge_method", "S256"}, {"code_challenge", challenge},
                        {"state", state}});
  std::string cause;
  if (!oauth::open_consent_page(app, address, settings.agent, &cause)) return fail("nie mogę otworzyć przeglądarki: " + cause);
  oauth::RedirectWait wait;
  wait.limit = settings.redirect_wait;
  // Lets a sign-out end the wait early instead of leaving the thread there until the time limit.
  wait.abandoned = [&s, generation] { return s.generation.load() != generation; };
  auto code = oauth::wait_for_redirect(std::move(*listener), state, wait);
  if (!code) return code.take_error();

  // `redirect_uri` has to repeat the value from the consent address exactly, or the service
  // refuses the code.
  auto answer = spotify_token_request({{"grant_type", "authorization_code"},
                                       {"code", *code},
                                       {"redirect_uri", redirect},
                                       {"client_id", client_id},
                                       {"code_verifier", verifier}},
                                      settings);
  if (!answer) return answer.take_error();
  // Only a refresh token of this answer connects the account: one left from an earlier sign-in
  // must not pass for it.
  const bool fresh = answer->is_object() && answer->contains("refresh_token") && (*answer)["refresh_token"].is_string();
  auto access = accept_spotify_tokens(s, *answer, generation);
  if (!access) return access.take_error();
  if (!fresh) return fail("Spotify nie przysłał klucza odnawiania");
  const std::string gone = "wylogowano w trakcie logowania";
  // `accept_spotify_tokens` succeeds even when the generation has moved on and merely stores
  // nothing, so its result does not replace this check.
  if (s.generation.load() != generation) return fail(gone);

  auto profile = spotify_get(s, settings.api_base + "/me", {}, settings);
  if (!profile) return profile.take_error();
  {
    std::lock_guard lock(s.account_mutex);
    // The profile request takes time, so the generation is looked at again right before the write,
    // with the lock already held.
    if (s.generation.load() != generation) return fail(gone);
    s.account.user = display_name_or_id(*profile);
  }
  auto lists = load_spotify_lists(app, s, settings, oauth::while_generation(s, generation));
  // The lists are optional: a failed read is only logged and the sign-in still succeeds. A read
  // abandoned by a sign-out also lands in the other branch and is caught by the check after it.
  if (lists) {
    std::lock_guard lock(s.account_mutex);
    if (s.generation.load() != generation) return fail(gone);
    s.account.lists = std::move(*lists);
  } else {
    log::warn(kLog, "zalogowano, ale playlisty nie przyszły: " + lists.error());
  }
  if (s.generation.load() != generation) return fail(gone);
  save_spotify_account(app);
  return {};
}

}  // namespace nuvra::spotify
