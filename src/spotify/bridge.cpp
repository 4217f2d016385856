/*
 * Serves the built-in player page from a loopback socket on its own thread and returns the page's
 * address. The steps run in order: bind, read the address, copy the page, start the thread, build
 * the URL. A failure at one of them returns an error.
 */
#include "spotify/bridge.h"

#include <unistd.h>

#include <memory>

#include "platform/tasks.h"
#include "sources/web_address.h"

extern "C" const char nuvra_spotify_player_page[];
extern "C" const char nuvra_spotify_player_page_end[];

namespace nuvra::spotify {

std::string_view spotify_player_page() {
  // The page's length is the distance between the two symbols, so no terminating zero is needed.
  return {nuvra_spotify_player_page,
          static_cast<std::size_t>(nuvra_spotify_player_page_end - nuvra_spotify_player_page)};
}

namespace {

// The origin of an address ("http://127.0.0.1:5000/v1" gives "http://127.0.0.1:5000").
std::string origin_of(const std::string& address) {
  const auto scheme = address.find("://");
  if (scheme == std::string::npos) return address;
  // The search starts behind "://", whose own slashes would otherwise be taken for the start of
  // the path.
  const auto path = address.find('/', scheme + 3);
  return path == std::string::npos ? address : address.substr(0, path);
}

}  // namespace

Result<PlayerUrl> start_spotify_bridge(const SpotifySettings& settings, platform::PageServerLimits limits) {
  auto listener = platform::bind_listener("127.0.0.1");
  if (!listener) return fail("nie mogę uruchomić mostu Spotify: " + listener.error());
  auto address = platform::listener_address(*listener);
  if (!address) {
    ::close(*listener);
    // The listener is closed before returning, since no thread has taken it over yet.
    return fail("nie mogę odczytać adresu mostu Spotify: " + address.error());
  }
  // The thread's lambda holds its own shared pointer, which keeps the page alive after this
  // function returns.
  auto page = std::make_shared<const std::string>(spotify_player_page());
  const int fd = *listener;
  // Once the thread runs, the descriptor is left to it; only a failed start closes it here.
  if (!tasks::spawn_thread("spotify-player",
                           [fd, page, limits] { platform::serve_page(fd, page, limits, kPlayerPermissions); })) {
    ::close(fd);
    return fail("nie mogę uruchomić wątku mostu Spotify: nie można utworzyć wątku");
  }
  std::string url = "http://" + *address + "/";
  const SpotifySettings defaults = default_spotify_settings();
  // Only a test build changes these; the page takes them only from 127.0.0.1.
  if (settings.sdk != defaults.sdk || settings.api_base != defaults.api_base)
    url += "?sdk=" + sources::form_urlencode(origin_of(settings.sdk)) +
           "&api=" + sources::form_urlencode(origin_of(settings.api_base));
  return PlayerUrl{url};
}

}  // namespace nuvra::spotify
