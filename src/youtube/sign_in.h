#pragma once
// Signing in to the user's YouTube account: authorization code with PKCE (S256) through the
// system browser and a one-shot listener on 127.0.0.1, the code exchanged for tokens, then the
// channel title and the account's lists read and the account saved.
//
// Everything the sign-in obtains is staged and becomes the account only when the whole sign-in
// has succeeded, so a failed or refused new sign-in leaves a working account as it was, in memory
// and in youtube.json.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "common/json.h"
#include "common/result.h"
#include "youtube/account.h"
#include "youtube/oauth/cached_token.h"
#include "youtube/youtube_settings.h"

namespace nuvra::youtube {

// Starts one sign-in (none while one runs, none without a client); answers the status.
Json youtube_connect(App& app);

// What a sign-in obtained, before it becomes the account.
struct SignedIn {
  std::string refresh_token;
  std::optional<CachedToken> token;
  std::string channel;
  std::optional<std::vector<List>> lists;  // none when they could not be read
};

// The consent address: the nine parameters in their fixed order.
std::string consent_address(const YoutubeSettings& settings, const std::string& client_id,
                            const std::string& redirect_uri, const std::string& challenge, const std::string& state);

// The whole flow on the calling thread; it gives up once the account's generation moves on from
// `generation` (a sign-out meanwhile).
Result<SignedIn> youtube_login(App& app, const OauthClient& client, const YoutubeSettings& settings,
                               std::uint64_t generation);
// The thread body: the flow, then the outcome committed (unless the account was signed out
// meanwhile) or reported.
void youtube_login_thread(App& app, const OauthClient& client, std::uint64_t generation);

// The channel's title, "konto YouTube" when the answer names none.
Result<std::string> youtube_channel_title(const std::string& token, const YoutubeSettings& settings);

}  // namespace nuvra::youtube
