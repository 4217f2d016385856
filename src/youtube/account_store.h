#pragma once
// The account state's shared operations: the file "youtube.json" in the application-data folder,
// the status every YouTube command answers with and its broadcast `youtube:changed`, the progress
// of the running job, the last error, the OAuth client in use, forgetting the sign-in and the mark
// of the list in the play queue. None of them fails its caller; problems are logged.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "common/json.h"
#include "common/result.h"
#include "youtube/account.h"
#include "youtube/youtube.h"
#include "youtube/youtube_settings.h"

namespace nuvra::youtube {

inline constexpr const char* kLog = "nuvra_lib::youtube";

struct YoutubeStatus {
  bool configured = false;
  bool needs_own_client = false;  // the build has no client of its own: the user must enter one
  bool connected = false;
  std::optional<std::string> channel;
  bool busy = false;
  bool loading = false;
  std::vector<List> lists;
  std::vector<List> pinned;
  std::optional<std::string> loaded;
  YoutubeProgress progress;
  std::optional<std::string> error;
};
Json to_json(const YoutubeStatus& s);
Json to_json(const YoutubeProgress& p);

// The stages a progress may show.
bool known_stage(std::string_view stage);

// "<data folder>/youtube.json", the folder made when missing; nothing without one.
std::optional<std::string> youtube_json_path();
// Replaces the account with the file's content. A file that cannot be read as an account is
// moved aside as "youtube.json.broken", so that the next save cannot overwrite it.
void load_youtube_account(App& app);
void save_youtube_account(App& app);
void save_youtube_account(Youtube& s);

// The user's own client when one is stored, else the build's, else none.
std::optional<OauthClient> youtube_client(const Youtube& s, const YoutubeSettings& settings);

YoutubeStatus youtube_status(const Youtube& s, const YoutubeSettings& settings);
Json status_json(App& app);
void emit_youtube_changed(App& app);

// done is lowered to total when total is above 0; broadcasts.
void set_youtube_progress(App& app, std::string stage, std::uint64_t done, std::uint64_t total);
// Back to inactive; broadcasts (the closing broadcast of every job).
void clear_youtube_progress(App& app);

void set_youtube_error(Youtube& s, std::optional<std::string> text);

// Signs out in memory: refresh token, channel and lists go (the client and the pinned lists stay),
// with the loaded mark and the access token; running jobs lose the right to store their results.
void forget_youtube_account(Youtube& s);

// Whether a failure is the service refusing the stored consent: "invalid_grant" in its text.
bool consent_refused(const Error& e);
// The error of a failed job: a refused consent forgets the sign-in, saves the file and shows the
// consent-expired message; any other is shown as it is.
void report_youtube_failure(App& app, const Error& e);

// Clears the loaded mark, broadcasting only when there was one.
void youtube_clear_loaded(App& app);

// Copies under the account lock.
Stored youtube_account_copy(const Youtube& s);

}  // namespace nuvra::youtube
