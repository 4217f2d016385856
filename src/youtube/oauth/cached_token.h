#pragma once
// An access token held in memory only, with its expiry on the monotonic clock: reused until 60 s
// before that expiry, so that it never runs out in the middle of a request.
#include <chrono>
#include <cstdint>
#include <string>

#include "common/json.h"

namespace nuvra {

struct CachedToken {
  std::string text;
  std::chrono::steady_clock::time_point expires_at;

  bool usable(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now()) const {
    return now + std::chrono::seconds(60) < expires_at;
  }
};

namespace oauth {

// The lifetime a token answer gives: "expires_in" when it is a non-negative integer (a length past
// a century counts as a century, so the expiry cannot overflow), else 3600 s.
std::chrono::seconds token_lifetime(const Json& answer);

// The token with its expiry counted from now.
CachedToken token_from_answer(const Json& answer, std::string access_token);

}  // namespace oauth
}  // namespace nuvra
