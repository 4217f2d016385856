/*
 * Builds a new settings value on each call. The fixed addresses and the build's client come first,
 * then the video site shared with the player, and in a test build the overrides last. Later steps
 * overwrite earlier ones, so this order decides which value wins.
 */
#include "youtube/youtube_settings.h"

#include <cstdlib>
#include <cstring>

#include "common/test_override.h"
#include "youtube/oauth/account_agent.h"
#include "youtube_player/site.h"

namespace nuvra::youtube {

YoutubeSettings default_youtube_settings() {
  YoutubeSettings s;
  s.auth_url = "https://accounts.google.com/o/oauth2/v2/auth";
  s.token_url = "https://oauth2.googleapis.com/token";
  s.scope = "https://www.googleapis.com/auth/youtube.readonly";
  s.api_base = "https://www.googleapis.com/youtube/v3";
  s.site = "https://www.youtube.com";
  s.oembed_site = s.site;
  s.short_link = "https://youtu.be";
#if defined(NUVRA_YOUTUBE_CLIENT_ID) && defined(NUVRA_YOUTUBE_CLIENT_SECRET)
  // Needs both macros; with only one defined the optional stays empty.
  s.builtin_client = OauthClient{NUVRA_YOUTUBE_CLIENT_ID, NUVRA_YOUTUBE_CLIENT_SECRET};
#endif
  s.agent = oauth::account_agent(std::chrono::milliseconds(20'000));
  return s;
}

YoutubeSettings youtube_settings() {
  YoutubeSettings s = default_youtube_settings();
  // The video site is one setting for the whole program (the player bridge uses it too).
  s.site = youtube_player::youtube_site();
  // Set again because the defaults copied the default site into it. The oEmbed override below can
  // still make the two differ.
  s.oembed_site = s.site;
#ifdef NUVRA_TEST_HOOKS
  if (auto v = test_override("NUVRA_TEST_GOOGLE_AUTH_HOST")) s.auth_url = std::string(v) + "/o/oauth2/v2/auth";
  if (auto v = test_override("NUVRA_TEST_GOOGLE_TOKEN_HOST")) s.token_url = std::string(v) + "/token";
  if (auto v = test_override("NUVRA_TEST_YOUTUBE_API_HOST")) s.api_base = std::string(v) + "/youtube/v3";
  if (auto v = test_override("NUVRA_TEST_YOUTUBE_OEMBED_HOST")) s.oembed_site = v;
  if (auto v = test_override("NUVRA_TEST_YOUTUBE_SHORT_LINK")) s.short_link = v;
  if (auto v = test_override("NUVRA_TEST_CA_FILE")) s.agent.ca_file = v;
  if (auto v = test_override("NUVRA_TEST_YOUTUBE_REQUEST_LIMIT_MS")) {
    // One value sets both limits: "500" allows 500 ms for a read and 500 ms for the whole request.
    s.agent.read_timeout = std::chrono::milliseconds(std::atol(v));
    s.agent.deadline = std::chrono::milliseconds(std::atol(v));
  }
  if (auto v = test_override("NUVRA_TEST_YOUTUBE_REDIRECT_WAIT_MS")) s.redirect_wait = std::chrono::milliseconds(std::atol(v));
  if (auto v = test_override("NUVRA_TEST_YOUTUBE_CLIENT")) {
    // The first colon splits the text, so the secret may contain more of them: "a:b:c" gives the
    // id "a" and the secret "b:c". Text without a colon, other than "none", leaves the build's
    // client in place.
    const char* colon = std::strchr(v, ':');
    if (std::strcmp(v, "none") == 0) s.builtin_client.reset();
    else if (colon) s.builtin_client = OauthClient{std::string(v, colon), std::string(colon + 1)};
  }
#endif
  return s;
}

}  // namespace nuvra::youtube
