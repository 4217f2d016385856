#pragma once
// The account state's shared operations: the file in the application-data folder, the status
// every Spotify command answers with, its broadcast, the last error, forgetting the sign-in and
// the mark of the list in the play queue. None of them fails its caller; problems are logged.
#include <optional>
#include <string>

#include "app/core/app.h"
#include "common/json.h"
#include "spotify/account.h"
#include "spotify/spotify.h"

namespace nuvra::spotify {

inline constexpr const char* kLog = "nuvra_lib::spotify";

struct SpotifyStatus {
  bool configured = false;
  bool connected = false;
  std::optional<std::string> user;
  bool busy = false;
  bool loading = false;
  std::vector<List> lists;
  std::optional<std::string> loaded;
  std::optional<std::string> error;
};
Json to_json(const SpotifyStatus& s);

// Replaces the account with the file's content. A file that cannot be read as an account is
// moved aside as "spotify-account.json.broken", so that the next save cannot overwrite it.
void load_spotify_account(App& app);
void save_spotify_account(App& app);
void save_spotify_account(Spotify& s);

SpotifyStatus spotify_status(const Spotify& s);
void emit_spotify_changed(App& app);
void set_spotify_error(Spotify& s, std::optional<std::string> text);
// Signs out: refresh token, user and lists go (the client id stays), with the loaded mark and
// the access token; running jobs lose the right to store their results.
void forget_spotify_account(Spotify& s);
// The error of a failed job: a refused consent forgets the sign-in and saves the file.
void report_spotify_failure(App& app, const std::string& text);
// Clears the loaded mark, broadcasting only when there was one.
void spotify_clear_loaded(App& app);

// Copies under the account lock.
Stored account_copy(const Spotify& s);

}  // namespace nuvra::spotify
