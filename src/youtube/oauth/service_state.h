#pragma once
// What the state objects of both account services hold beside their stored account: its lock, the
// access token, the mark of the list in the play queue, the last error, the two job flags and the
// generation, each guarded as the services' own headers say. The operations below are the ones
// both services run on them in the same way.
//
// `generation` counts sign-outs and client changes: a job notes it when it starts and stores its
// results only while it is unchanged, so a job that ends after a sign-out leaves nothing behind.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "youtube/oauth/cached_token.h"

namespace nuvra {
class App;
}

namespace nuvra::oauth {

struct ServiceState {
  mutable std::mutex account_mutex;  // guards the service's `account`

  mutable std::mutex token_mutex;
  std::optional<CachedToken> token;

  mutable std::mutex loaded_mutex;
  std::optional<std::string> loaded;

  mutable std::mutex error_mutex;
  std::optional<std::string> error;

  std::atomic<bool> busy{false};
  std::atomic<bool> loading{false};
  std::atomic<std::uint64_t> generation{0};
};

void set_error(ServiceState& s, std::optional<std::string> text);

// Signs out in memory: running jobs lose the right to store their results, `clear_account` runs
// under the account lock, and the loaded mark and the access token go.
void forget_sign_in(ServiceState& s, const std::function<void()>& clear_account);

// A renewal's answer may hand out a new refresh token (a service that rotates them refuses the old
// one from then on): it replaces `refresh`, the service account's member, under the account lock
// while the generation is still `generation`. Whether it did, so that the caller saves the
// account file at once: else the next start would sign in with the refused token.
bool take_rotated_refresh(ServiceState& s, std::optional<std::string>& refresh, const Json& answer,
                          std::uint64_t generation);

// Clears the loaded mark; whether there was one (only then is a broadcast due).
bool clear_loaded(ServiceState& s);

// Whether a failure is the service refusing the stored consent: "invalid_grant" in its text.
bool consent_refused(std::string_view text);

// The error of a failed job: a refused consent runs `sign_out` (forgetting the sign-in and saving
// the file) and shows the consent-expired message; any other is shown as it is.
void report_failure(App& app, ServiceState& s, const std::string& text, const std::function<void()>& sign_out);

}  // namespace nuvra::oauth
