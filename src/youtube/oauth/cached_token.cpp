/*
 * Turns the lifetime in a token answer into an expiry on the steady clock, which
 * CachedToken::usable later compares with the current time.
 */
#include "youtube/oauth/cached_token.h"

#include <algorithm>

namespace nuvra::oauth {

std::chrono::seconds token_lifetime(const Json& answer) {
  if (answer.is_object()) {
    auto e = answer.find("expires_in");
    if (e != answer.end() && e->is_number_unsigned())
      return std::chrono::seconds(std::min<std::uint64_t>(e->get<std::uint64_t>(), 3'153'600'000ull));
    // Catches a non-negative number stored as signed; -5 fails both tests and gets 3600 s, as
    // 3599.5 does.
    if (e != answer.end() && e->is_number_integer() && e->get<std::int64_t>() >= 0)
      return std::chrono::seconds(std::min<std::int64_t>(e->get<std::int64_t>(), 3'153'600'000ll));
  }
  return std::chrono::seconds(3600);
}

CachedToken token_from_answer(const Json& answer, std::string access_token) {
  return CachedToken{std::move(access_token), std::chrono::steady_clock::now() + token_lifetime(answer)};
}

}  // namespace nuvra::oauth
