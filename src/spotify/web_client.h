#pragma once
// Every request to the Spotify accounts service and Web API: the token endpoint's form requests,
// the authorised GETs, and the reading of every answer into its JSON value or one Polish message.
// All calls block for their exchange (at most the settings' 15 s) and run on job threads or the
// blocking pool.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/app.h"
#include "common/json.h"
#include "common/result.h"
#include "sources/catalogue_client.h"
#include "spotify/spotify.h"
#include "spotify/spotify_settings.h"

namespace nuvra::spotify {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The answer's JSON value; "brak połączenia: {cause}" without an answer; "zła odpowiedź: {cause}"
// for a success that is not JSON; "Spotify odmówił ({status}): {message}" (or without the
// message; an accounts-service description is followed by its code in parentheses) for a
// refusal, with " — spróbuj za {Retry-After} s" after a 429 that carries the header.
Result<Json> describe_spotify_error(const Result<sources::CatalogueResponse>& outcome);

// POST of the form to "<accounts>/api/token".
Result<Json> spotify_token_request(const Pairs& form, const SpotifySettings& settings);

// The client id, or nothing when none is configured.
std::optional<std::string> spotify_client_id(const Spotify& s);

// Stores the access token of a token answer (and a new refresh token, in memory, telling
// `refresh_changed`) unless the account was signed out or its client changed since `generation`;
// answers the access token. "odpowiedź bez tokenu dostępu" when the answer has none.
Result<std::string> accept_spotify_tokens(Spotify& s, const Json& answer, std::uint64_t generation,
                                          bool* refresh_changed = nullptr);

// A cached token with more than 60 s left, else a refreshed one. "brak identyfikatora klienta",
// "konto nie jest połączone", or the token request's message.
Result<std::string> spotify_access_token(Spotify& s, const SpotifySettings& settings);

// GET of `address` with the pairs as its query and the access token as a Bearer authorisation.
// A 401 drops the cached token and the request is made once more with a renewed one.
Result<Json> spotify_get(Spotify& s, const std::string& address, const Pairs& query,
                         const SpotifySettings& settings);

}  // namespace nuvra::spotify
