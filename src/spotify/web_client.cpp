/*
 * Sends the requests to both Spotify services and keeps an access token at hand. `spotify_get`
 * takes its token from `spotify_access_token`, which reuses the held one or trades the refresh
 * token for a new one through `spotify_token_request` and `accept_spotify_tokens`. The access
 * token lives under `token_mutex` and the account under `account_mutex`; the locks here are taken
 * one after the other, not nested. Answers of both services end in `describe_spotify_error`, which
 * words a refusal for the user.
 */
#include "spotify/web_client.h"

#include "sources/web_address.h"
#include "spotify/account_store.h"
#include "youtube/oauth/percent.h"
#include "youtube/oauth/service_answer.h"

namespace nuvra::spotify {

namespace {

// The pointer looks into `j` and is valid only while that object lives unchanged.
const std::string* string_at(const Json& j, const char* key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// The service's words: the accounts service's description, the Web API's message, or the code.
std::optional<std::string> refusal_text(const Json& body) {
  // The accounts service's code goes with its description, so that a refused consent
  // ("invalid_grant") is recognised whatever the description says.
  if (auto* d = string_at(body, "error_description")) {
    // The description "Token revoked" with the code "invalid_grant" gives "Token revoked
    // (invalid_grant)"; equal texts are not written twice.
    if (auto* code = string_at(body, "error"); code && *code != *d) return *d + " (" + *code + ")";
    return *d;
  }
  if (body.is_object()) {
    // `error` has two shapes: an object with a `message` from the Web API, or a plain string,
    // which is tried last.
    auto e = body.find("error");
    if (e != body.end() && e->is_object())
      if (auto* m = string_at(*e, "message")) return *m;
  }
  if (auto* e = string_at(body, "error")) return *e;
  return std::nullopt;
}

}  // namespace

Result<Json> describe_spotify_error(const Result<sources::CatalogueResponse>& outcome) {
  return oauth::read_service_answer(outcome, [&](long status, const std::string& text) {
    const Json body = oauth::body_json(text);
    // The parenthesised status is also read by code: `run_spotify_load` searches the message for
    // "(403)".
    std::string message = "Spotify odmówił (" + std::to_string(status) + ")";
    if (auto words = refusal_text(body)) message += ": " + *words;
    if (status == 429 && outcome->retry_after) message += " — spróbuj za " + *outcome->retry_after + " s";
    return fail(message);
  });
}

Result<Json> spotify_token_request(const Pairs& form, const SpotifySettings& settings) {
  sources::WebRequest request;
  request.method = "POST";
  request.headers = {"Content-Type: application/x-www-form-urlencoded"};
  request.body = oauth::form_body(form);
  return describe_spotify_error(sources::web_request(settings.accounts + "/api/token", request, settings.agent));
}

std::optional<std::string> spotify_client_id(const Spotify& s) {
  std::lock_guard lock(s.account_mutex);
  // An empty client ID means that none is set.
  if (s.account.client_id.empty()) return std::nullopt;
  return s.account.client_id;
}

Result<std::string> accept_spotify_tokens(Spotify& s, const Json& answer, std::uint64_t generation,
                                          bool* refresh_changed) {
  const std::string* access = string_at(answer, "access_token");
  if (!access) return fail("odpowiedź bez tokenu dostępu");
  // After a sign-out the token is returned but not stored. Callers that go on to write account
  // data must compare the generation themselves, as `spotify_login` does.
  if (s.generation.load() != generation) return *access;
  {
    std::lock_guard lock(s.token_mutex);
    s.token = oauth::token_from_answer(answer, *access);
  }
  const bool changed = oauth::take_rotated_refresh(s, s.account.refresh_token, answer, generation);
  if (refresh_changed) *refresh_changed = changed;
  return *access;
}

Result<std::string> spotify_access_token(Spotify& s, const SpotifySettings& settings) {
  {
    std::lock_guard lock(s.token_mutex);
    if (s.token && s.token->usable()) return s.token->text;
  }
  // Noted before the refresh token is copied and sent, so a sign-out during the request keeps the
  // new tokens from being stored.
  const std::uint64_t generation = s.generation.load();
  auto client = spotify_client_id(s);
  if (!client) return fail("brak identyfikatora klienta");
  std::optional<std::string> refresh;
  {
    std::lock_guard lock(s.account_mutex);
    // Copied out so that the account lock is not held during the network request.
    refresh = s.account.refresh_token;
  }
  if (!refresh) return fail("konto nie jest połączone");
  auto answer = spotify_token_request(
      {{"grant_type", "refresh_token"}, {"refresh_token", *refresh}, {"client_id", *client}}, settings);
  if (!answer) return answer.take_error();
  bool rotated = false;
  auto access = accept_spotify_tokens(s, *answer, generation, &rotated);
  // The service refuses the old refresh token from now on: only the file keeps the account
  // across a restart.
  if (rotated) save_spotify_account(s);
  return access;
}

Result<Json> spotify_get(Spotify& s, const std::string& address, const Pairs& query,
                         const SpotifySettings& settings) {
  auto url = sources::build_url(address, query);
  if (!url) return url.take_error();
  // A token the service no longer takes (revoked, or the clock of the service ran ahead) is
  // dropped and renewed once; a second refusal is the answer.
  for (int attempt = 0;; ++attempt) {
    auto token = spotify_access_token(s, settings);
    if (!token) return token.take_error();
    sources::WebRequest request;
    request.headers = {"Authorization: Bearer " + *token};
    auto outcome = sources::web_request(*url, request, settings.agent);
    // Only a 401 on the first round is retried. A transport failure, another status or a second
    // 401 goes to the caller.
    if (attempt == 0 && outcome && outcome->status == 401) {
      std::lock_guard lock(s.token_mutex);
      // The text is compared because another thread may have renewed the token meanwhile; its
      // newer token must stay. The next round then uses that one or fetches a fresh one.
      if (s.token && s.token->text == *token) s.token.reset();
      continue;
    }
    return describe_spotify_error(outcome);
  }
}

}  // namespace nuvra::spotify
