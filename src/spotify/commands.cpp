/*
 * Registers the Spotify commands, each as a lambda that reads its arguments, looks up the shared
 * state it needs and calls the function doing the work. A missing argument or state returns its
 * error before that function runs. Results are turned into JSON values, and errors pass through
 * unchanged.
 */
#include "spotify/commands.h"

#include "spotify/account_commands.h"
#include "spotify/account_store.h"
#include "spotify/list_loading.h"
#include "spotify/player_url.h"
#include "spotify/sign_in.h"
#include "spotify/web_api.h"
#include "spotify/web_client.h"

namespace nuvra {

using namespace spotify;

namespace {

// The token is handed only to our own main window's page, whose frame gives it to the player.
constexpr const char* kTokenWindow = "main";

}  // namespace

void register_spotify_commands(CommandTable& table) {
  table.add("spotify_status", [](Call& c) -> Answer {
    auto s = c.shared<Spotify>("spotify");
    if (!s) return s.take_error();
    return to_json(spotify_status(**s));
  });
  table.add("spotify_configure", [](Call& c) -> Answer {
    auto id = c.arg<std::string>("clientId");
    // Arguments are checked before the state, so a bad argument is the error reported when both
    // are wrong.
    if (!id) return id.take_error();
    // The lookup serves only as a check: spotify_configure fetches the state from the app itself,
    // and an absent state should end in an error answer first.
    if (auto s = c.shared<Spotify>("spotify"); !s) return s.take_error();
    return spotify_configure(c.app, *id);
  });
  table.add("spotify_connect", [](Call& c) -> Answer {
    if (auto s = c.shared<Spotify>("spotify"); !s) return s.take_error();
    return spotify_connect(c.app);
  });
  table.add("spotify_disconnect", [](Call& c) -> Answer {
    if (auto s = c.shared<Spotify>("spotify"); !s) return s.take_error();
    return spotify_disconnect(c.app);
  });
  table.add("spotify_reload", [](Call& c) -> Answer {
    if (auto s = c.shared<Spotify>("spotify"); !s) return s.take_error();
    return spotify_reload(c.app);
  });
  table.add("spotify_load", [](Call& c) -> Answer {
    auto list = c.arg<std::string>("list");
    if (!list) return list.take_error();
    // Both arguments are required; leaving out "append" is an error, not a default of false.
    auto append = c.arg<bool>("append");
    if (!append) return append.take_error();
    auto s = c.shared<Spotify>("spotify");
    if (!s) return s.take_error();
    return start_spotify_load(c.app, **s, *list, *append);
  });
  table.add("spotify_add", [](Call& c) -> Answer {
    auto ids = c.arg<std::vector<std::string>>("ids");
    if (!ids) return ids.take_error();
    auto s = c.shared<Spotify>("spotify");
    if (!s) return s.take_error();
    auto index = add_spotify_tracks(c.app, **s, *ids);
    if (!index) return index.take_error();
    // The cast gives the index one fixed-width unsigned type for the answer.
    return static_cast<std::uint64_t>(*index);
  });
  table.add("spotify_search", [](Call& c) -> Answer {
    auto query = c.arg<std::string>("query");
    if (!query) return query.take_error();
    auto offset = c.arg<std::uint64_t>("offset");
    if (!offset) return offset.take_error();
    auto s = c.shared<Spotify>("spotify");
    if (!s) return s.take_error();
    // The offset is handed on as received; no upper limit is applied here.
    auto found = search_spotify_tracks(**s, *query, *offset, spotify_settings());
    if (!found) return found.take_error();
    // Starting from an array makes a search without hits answer [] and not null.
    Json out = Json::array();
    for (const auto& t : *found) out.push_back(to_json(t));
    // Search and token are the two commands registered with RunMode::Pool, each with its own
    // prefix for an aborted run.
    return out;
  }, {.abort_prefix = "wyszukiwanie zostało przerwane: ", .mode = RunMode::Pool});
  table.add("spotify_token", [](Call& c) -> Answer {
    // The window is checked before anything else, so another window is refused without the state
    // being looked up or a token requested.
    if (c.window_label != kTokenWindow) return Answer::failure("spotify_token: tylko dla okna głównego");
    auto s = c.shared<Spotify>("spotify");
    if (!s) return s.take_error();
    auto token = spotify_access_token(**s, spotify_settings());
    if (!token) return token.take_error();
    return *token;
  }, {.abort_prefix = "odnawianie tokenu zostało przerwane: ", .mode = RunMode::Pool});
  table.add("spotify_player_url", [](Call& c) -> Answer {
    // The address is a shared state of its own, so this command works independently of the Spotify
    // state and fails when no PlayerUrl is available.
    auto url = c.shared<PlayerUrl>("player_url");
    if (!url) return url.take_error();
    return (*url)->url;
  });
}

}  // namespace nuvra
