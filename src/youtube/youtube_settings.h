#pragma once
// The addresses of the Google and YouTube services the account talks to, the build's OAuth
// client, and the limits of every request. A release build always uses the defaults; a test build
// also reads overrides from the environment so that tests reach fake servers on 127.0.0.1:
// NUVRA_TEST_GOOGLE_AUTH_HOST, NUVRA_TEST_GOOGLE_TOKEN_HOST, NUVRA_TEST_YOUTUBE_API_HOST,
// NUVRA_TEST_YOUTUBE_OEMBED_HOST (the site's oEmbed endpoint), NUVRA_TEST_YOUTUBE_SHORT_LINK,
// NUVRA_TEST_YOUTUBE_CLIENT ("id:secret", or "none" for a build without one), NUVRA_TEST_CA_FILE
// NUVRA_TEST_YOUTUBE_REQUEST_LIMIT_MS (the read time-out and the whole request's limit) and
// NUVRA_TEST_YOUTUBE_REDIRECT_WAIT_MS.
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "sources/catalogue_settings.h"

namespace nuvra::youtube {

struct OauthClient {
  std::string id;
  std::string secret;
};

struct YoutubeSettings {
  std::string auth_url;    // GOOGLE_AUTH_URL, ".../o/oauth2/v2/auth"
  std::string token_url;   // GOOGLE_TOKEN_URL, ".../token"
  std::string scope;       // YOUTUBE_SCOPE, the read-only Data API scope
  std::string api_base;    // YOUTUBE_API_BASE, ".../youtube/v3"
  std::string site;        // YOUTUBE_SITE, the origin the watch links are built on
  std::string oembed_site; // where the site's oEmbed endpoint is asked (the site itself by default)
  std::string short_link;  // YOUTUBE_SHORT_LINK, the short-link service's origin
  // BUILTIN_YOUTUBE_CLIENT: none unless the build names one (NUVRA_YOUTUBE_CLIENT_ID and
  // NUVRA_YOUTUBE_CLIENT_SECRET at configure time). Never written to a file, a log or a status.
  std::optional<OauthClient> builtin_client;
  sources::AgentOptions agent;
  std::chrono::milliseconds redirect_wait{180'000};
  std::chrono::milliseconds oembed_deadline{10'000};
};

YoutubeSettings default_youtube_settings();
YoutubeSettings youtube_settings();

}  // namespace nuvra::youtube
