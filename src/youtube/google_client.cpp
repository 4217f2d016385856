/*
 * Turns exchanges with Google into a JSON value or one worded error. The token request and the GET
 * both send through web_request and pass the outcome to read_answer, which has
 * describe_google_error word a refusal. The access token is cached in the shared Youtube object
 * under token_mutex, while the refresh token is read under account_mutex. The generation counter
 * ties a refresh to the sign-in it began under, so its result is stored only while that sign-in
 * still holds.
 */
#include "youtube/google_client.h"

#include "sources/catalogue_client.h"
#include "youtube/account_store.h"
#include "youtube/oauth/service_answer.h"

namespace nuvra::youtube {

namespace {

// The pointer leads into `j` itself, so it holds only while that value lives unchanged. A missing
// key, a non-string value and a body that is no object all give null.
const std::string* string_at(const Json& j, const char* key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

Result<Json> read_answer(const Result<sources::CatalogueResponse>& outcome) {
  return oauth::read_service_answer(outcome, describe_google_error);
}

}  // namespace

GoogleRefusal google_refusal(long status, const std::string& body) {
  const Json j = oauth::body_json(body);
  std::optional<std::string> detail;
  if (j.is_object()) {
    // The mere presence of the key settles the choice: a description that is not a string leaves
    // the message without detail instead of falling back to "error".
    if (j.contains("error_description")) {
      if (auto* d = string_at(j, "error_description")) detail = *d;
    } else if (auto* e = string_at(j, "error")) {
      detail = *e;
    }
  }
  std::string message = "Google odmówił (" + std::to_string(status) + ")";
  if (detail) message += ": " + *detail;
  // Read apart from the detail, because the description may have taken the place of the code in
  // the message. It is copied into the result before `j` goes out of scope.
  const std::string* code = string_at(j, "error");
  return GoogleRefusal{std::move(message), code ? *code : std::string()};
}

Error describe_google_error(long status, const std::string& body) {
  GoogleRefusal r = google_refusal(status, body);
  // Status 400 with error "invalid_grant" and description "Bad Request" becomes "Google odmówił
  // (400): Bad Request (invalid_grant)". Without a description the message already ends with ":
  // invalid_grant" and stays as it is.
  if (!r.code.empty() && !r.message.ends_with(": " + r.code)) r.message += " (" + r.code + ")";
  return fail(std::move(r.message));
}

Result<Json> youtube_token_request(const std::vector<oauth::FormPair>& form, const YoutubeSettings& settings) {
  sources::WebRequest request;
  request.method = "POST";
  request.headers = {"Content-Type: application/x-www-form-urlencoded"};
  request.body = oauth::form_body(form);
  return read_answer(sources::web_request(settings.token_url, request, settings.agent));
}

std::optional<std::string> youtube_refresh_token(const Youtube& s) {
  // The caller gets a copy made under the lock, so it can be used through a long request without
  // holding the mutex.
  std::lock_guard lock(s.account_mutex);
  return s.account.refresh_token;
}

Result<std::string> youtube_access_token(Youtube& s, const YoutubeSettings& settings) {
  {
    // Held for the look at the cache only, not across the request below. Two callers that both
    // find no usable token may therefore each refresh.
    std::lock_guard lock(s.token_mutex);
    if (s.token && s.token->usable()) return s.token->text;
  }
  // Taken before the client and the refresh token are read, so that a generation change at any
  // later point shows in the comparison below.
  const std::uint64_t generation = s.generation.load();
  auto client = youtube_client(s, settings);
  if (!client) return fail("brak identyfikatora klienta");
  auto refresh = youtube_refresh_token(s);
  if (!refresh) return fail("konto nie jest połączone");
  auto answer = youtube_token_request({{"client_id", client->id},
                                       {"client_secret", client->secret},
                                       {"refresh_token", *refresh},
                                       {"grant_type", "refresh_token"}},
                                      settings);
  if (!answer) return answer.take_error();
  const std::string* access = string_at(*answer, "access_token");
  if (!access) return fail("odpowiedź bez tokenu dostępu");
  {
    std::lock_guard lock(s.token_mutex);
    // After a generation change the token is left out of the cache, yet this caller still receives
    // it.
    if (s.generation.load() == generation) s.token = oauth::token_from_answer(*answer, *access);
  }
  // A service that rotates refresh tokens refuses the old one from now on: only the file keeps
  // the account across a restart.
  if (oauth::take_rotated_refresh(s, s.account.refresh_token, *answer, generation)) save_youtube_account(s);
  return *access;
}

Result<Json> youtube_get_with(const std::string& token, const std::string& address, const YoutubeSettings& settings) {
  sources::WebRequest request;
  request.headers = {"Authorization: Bearer " + token};
  return read_answer(sources::web_request(address, request, settings.agent));
}

Result<Json> youtube_get(Youtube& s, const std::string& address, const YoutubeSettings& settings) {
  auto token = youtube_access_token(s, settings);
  if (!token) return token.take_error();
  return youtube_get_with(*token, address, settings);
}

}  // namespace nuvra::youtube
