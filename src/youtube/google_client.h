#pragma once
// Every request to Google's token endpoint and the YouTube Data API: the token endpoint's form
// requests, the cached access token and its refresh, the authorised GET, and the reading of every
// answer into its JSON value or one Polish message. All calls block for their exchange (bounded by
// the settings' time-outs) and run on job threads.
#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"
#include "common/result.h"
#include "youtube/oauth/cached_token.h"
#include "youtube/oauth/percent.h"
#include "youtube/youtube.h"
#include "youtube/youtube_settings.h"

namespace nuvra::youtube {

// A refusal of the token endpoint or the Data API: the worded message and the OAuth error code.
struct GoogleRefusal {
  // "Google odmówił ({status}): {detail}" or "Google odmówił ({status})": the detail is the body's
  // "error_description" when it is a string (none when that key holds anything else), else its
  // "error" when a string.
  std::string message;
  // The body's "error" when that is a string ("invalid_grant" for a refused consent), whether or
  // not a description came with it; "" otherwise.
  std::string code;
};
GoogleRefusal google_refusal(long status, const std::string& body);

// The refusal as the error that travels to the status: the message, followed by the code in
// parentheses when the message does not already end with it, so that a refused consent is
// recognised whatever the description says.
Error describe_google_error(long status, const std::string& body);

// POST of the form to GOOGLE_TOKEN_URL.
Result<Json> youtube_token_request(const std::vector<oauth::FormPair>& form, const YoutubeSettings& settings);

// The stored refresh token, or none.
std::optional<std::string> youtube_refresh_token(const Youtube& s);

// A cached token with more than 60 s left, else a refreshed one ("brak identyfikatora klienta",
// "konto nie jest połączone", the token request's messages, "odpowiedź bez tokenu dostępu"). A
// refresh made across a sign-out is not cached.
Result<std::string> youtube_access_token(Youtube& s, const YoutubeSettings& settings);

// GET with the token as a Bearer authorisation.
Result<Json> youtube_get_with(const std::string& token, const std::string& address, const YoutubeSettings& settings);
// The same with youtube_access_token's token.
Result<Json> youtube_get(Youtube& s, const std::string& address, const YoutubeSettings& settings);

}  // namespace nuvra::youtube
