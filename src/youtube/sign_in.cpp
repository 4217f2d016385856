/*
 * Runs a Google sign-in from the command to the stored account. youtube_connect claims the busy
 * flag and starts a thread; there youtube_login gathers the tokens, the channel title and the
 * lists in a SignedIn without touching the account, and youtube_login_thread then commits that
 * under the account lock. The generation noted at the start ties the steps together: once a
 * sign-out has raised it, the wait for the browser is given up and the commit is refused. The busy
 * flag stays set until the result has been saved or reported.
 */
#include "youtube/sign_in.h"

#include "platform/log.h"
#include "settings/language.h"
#include "youtube/account_store.h"
#include "youtube/data_api.h"
#include "youtube/google_client.h"
#include "youtube/oauth/consent_page.h"
#include "youtube/oauth/job_thread.h"
#include "youtube/oauth/paging.h"
#include "youtube/oauth/percent.h"
#include "youtube/oauth/redirect.h"
#include "youtube/oauth/tokens.h"

namespace nuvra::youtube {

namespace {

// The pointer reaches into `j`, so it holds only while that value lives unchanged. A missing key,
// a value that is not a string and a `j` that is not an object all give null.
const std::string* string_at(const Json& j, const char* key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// An access token for the reads of the sign-in: the exchange's own, else one from the new
// refresh token (the stored account is not used: it may be another one).
Result<std::string> staged_access(SignedIn& in, const OauthClient& client, const YoutubeSettings& settings) {
  if (in.token) return in.token->text;
  auto answer = youtube_token_request({{"client_id", client.id},
                                       {"client_secret", client.secret},
                                       {"refresh_token", in.refresh_token},
                                       {"grant_type", "refresh_token"}},
                                      settings);
  if (!answer) return answer.take_error();
  const std::string* access = string_at(*answer, "access_token");
  if (!access) return fail("odpowiedź bez tokenu dostępu");
  in.token = oauth::token_from_answer(*answer, *access);
  // A renewal may hand out a new refresh token; it replaces the staged one, so the commit stores
  // the newest.
  if (const std::string* refresh = string_at(*answer, "refresh_token")) in.refresh_token = *refresh;
  return *access;
}

}  // namespace

Json youtube_connect(App& app) {
  auto& s = app.state<Youtube>();
  const YoutubeSettings settings = youtube_settings();
  auto client = youtube_client(s, settings);
  if (!client) {
    set_youtube_error(s, localized(app, "program nie ma wbudowanego klienta — wpisz własny",
                                   "the program has no built-in client — enter your own"));
    emit_youtube_changed(app);
    return status_json(app);
  }
  // The exchange tests and claims the flag in one step: of two calls at once only the one that
  // reads false goes on, and the other just answers the status.
  if (s.busy.exchange(true)) return status_json(app);
  set_youtube_error(s, std::nullopt);
  set_youtube_progress(app, "login", 0, 0);
  // Noted before the thread starts, so a sign-out that comes before the thread's first step
  // already counts as a change.
  const std::uint64_t generation = s.generation.load();
  // The answer is the status the command left: the thread may end before the command does.
  Json answer = status_json(app);
  // The client is copied into the thread's function, because the local optional it comes from ends
  // with this call.
  if (!oauth::start_job(&s.busy, "youtube-login", kLog,
                        [&app, c = *client, generation] { youtube_login_thread(app, c, generation); })) {
    // Without a thread youtube_login_thread never runs, so the progress set above has to be
    // cleared here, and the status is read again to show that.
    clear_youtube_progress(app);
    return status_json(app);
  }
  return answer;
}

std::string consent_address(const YoutubeSettings& settings, const std::string& client_id,
                            const std::string& redirect_uri, const std::string& challenge, const std::string& state) {
  // "offline" asks Google for a refresh token as well. "consent" has the user asked again, because
  // Google may leave that token out for an account that has already agreed.
  return settings.auth_url + "?" +
         oauth::form_body({{"client_id", client_id},
                           {"redirect_uri", redirect_uri},
                           {"response_type", "code"},
                           {"scope", settings.scope},
                           {"code_challenge", challenge},
                           {"code_challenge_method", "S256"},
                           {"state", state},
                           {"access_type", "offline"},
                           {"prompt", "consent"}});
}

Result<std::string> youtube_channel_title(const std::string& token, const YoutubeSettings& settings) {
  auto answer = youtube_get_with(token, settings.api_base + "/channels?part=snippet&mine=true", settings);
  if (!answer) return answer.take_error();
  const Json::json_pointer title("/items/0/snippet/title");
  // The path is tested first because at() throws when it is missing, for example with an empty
  // `items` list. Such an answer gets the general title below; only a failed request is an error.
  if (answer->contains(title) && answer->at(title).is_string()) return answer->at(title).get<std::string>();
  return std::string("konto YouTube");
}

Result<SignedIn> youtube_login(App& app, const OauthClient& client, const YoutubeSettings& settings,
                               std::uint64_t generation) {
  const oauth::StillWanted wanted = oauth::while_generation(app.state<Youtube>(), generation);
  auto listener = oauth::RedirectListener::open();
  if (!listener) return listener.take_error();
  // Kept as text because the listener is moved into the wait below, while the token request must
  // repeat exactly the redirect address that the consent address carried.
  const std::string redirect = listener->redirect_uri();
  // The verifier stays here until the code is exchanged. The browser gets only its hash, and the
  // token endpoint compares the two to tie the code to this sign-in.
  const std::string verifier = oauth::random_token();
  const std::string state = oauth::random_token();
  const std::string address = consent_address(settings, client.id, redirect, oauth::pkce_challenge(verifier), state);
  std::string cause;
  if (!oauth::open_consent_page(app, address, settings.agent, &cause))
    return fail("nie mogę otworzyć przeglądarki: " + cause);
  log::info(kLog, "czekam na zgodę w przeglądarce, port " + std::to_string(listener->port()));
  oauth::RedirectWait wait;
  wait.limit = settings.redirect_wait;
  // Lets a sign-out end the wait before its time limit. The references it captures stay valid,
  // because the wait is over before this function returns.
  wait.abandoned = [&] { return !wanted(); };
  auto code = oauth::wait_for_redirect(std::move(*listener), state, wait);
  if (!code) return code.take_error();

  auto answer = youtube_token_request({{"code", *code},
                                       {"client_id", client.id},
                                       {"client_secret", client.secret},
                                       {"redirect_uri", redirect},
                                       {"grant_type", "authorization_code"},
                                       {"code_verifier", verifier}},
                                      settings);
  if (!answer) return answer.take_error();
  // Required, unlike the access token: an access token expires, and without this one nothing could
  // renew it.
  const std::string* refresh = string_at(*answer, "refresh_token");
  if (!refresh)
    return fail("Google nie przysłał klucza odnawiania — odbierz programowi dostęp na koncie Google i spróbuj jeszcze raz");
  SignedIn in;
  in.refresh_token = *refresh;
  // An answer without an access token is no failure; `in.token` stays empty and staged_access then
  // gets one with the refresh token.
  if (const std::string* access = string_at(*answer, "access_token"))
    in.token = oauth::token_from_answer(*answer, *access);

  auto token = staged_access(in, client, settings);
  if (!token) return token.take_error();
  auto channel = youtube_channel_title(*token, settings);
  if (!channel) return channel.take_error();
  in.channel = std::move(*channel);

  const std::string bearer = *token;
  auto lists = load_youtube_lists(
      app, [&](const std::string& a) { return youtube_get_with(bearer, a, settings); }, settings, wanted);
  // Lists that fail to load cost only a warning, since the tokens and the title are enough for a
  // sign-in.
  if (lists) in.lists = std::move(*lists);
  else log::warn(kLog, "zalogowano, ale playlisty nie przyszły: " + lists.error());
  return in;
}

void youtube_login_thread(App& app, const OauthClient& client, std::uint64_t generation) {
  auto& s = app.state<Youtube>();
  auto done = youtube_login(app, client, youtube_settings(), generation);
  bool committed = false;
  if (done) {
    // The generation is compared and the account written under one hold of the lock that
    // forget_sign_in also clears under. A sign-out therefore either comes first and is noticed
    // here, or waits and clears what was written. With 4 noted at the start, a sign-out makes it 5
    // and the result is dropped; otherwise the commit itself moves it from 4 to 5.
    std::lock_guard lock(s.account_mutex);
    // A sign-out while the browser was open: the sign-in is dropped.
    if (s.generation.load() == generation) {
      s.generation.fetch_add(1);  // jobs of the account before this one store nothing
      s.account.refresh_token = done->refresh_token;
      s.account.channel = done->channel;
      if (done->lists) s.account.lists = std::move(*done->lists);
      committed = true;
    }
  }
  if (committed) {
    {
      std::lock_guard lock(s.token_mutex);
      s.token = done->token;
    }
    save_youtube_account(app);
    set_youtube_error(s, std::nullopt);
  } else {
    // A finished flow that was not committed can only mean that the generation had changed;
    // otherwise the flow's own error is shown.
    const std::string why = done ? "wylogowano w trakcie logowania" : done.error();
    log::warn(kLog, "logowanie do YouTube nie powiodło się: " + why);
    set_youtube_error(s, why);
  }
  s.busy.store(false);
  clear_youtube_progress(app);
}

}  // namespace nuvra::youtube
