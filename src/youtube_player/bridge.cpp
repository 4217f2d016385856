/*
 * Binds a listener, reads back its address and hands the socket to a thread that serves the page.
 * Until that thread has started, the function owns the descriptor and closes it on each failure;
 * after that the descriptor is left to the thread.
 */
#include "youtube_player/bridge.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/tasks.h"
#include "youtube_player/page.h"
#include "youtube_player/site.h"

namespace nuvra::youtube_player {

Result<PlayerUrl> start_youtube_bridge(const BridgeOptions& options) {
  auto listener = platform::bind_listener(options.host);
  if (!listener) return fail("nie mogę uruchomić mostu YouTube: " + listener.error());
  auto address = platform::listener_address(*listener);
  if (!address) {
    ::close(*listener);
    return fail("nie mogę odczytać adresu mostu YouTube: " + address.error());
  }
  // Shared ownership keeps the page text alive for the thread after this function has returned.
  auto page = std::make_shared<const std::string>(youtube_player_page());
  const int fd = *listener;
  const auto limits = options.limits;
  if (!tasks::spawn_thread("youtube-player", [fd, page, limits] { platform::serve_page(fd, page, limits); })) {
    ::close(fd);
    return fail("nie mogę uruchomić wątku mostu YouTube: nie można utworzyć wątku");
  }
  return PlayerUrl{"http://" + *address + "/" + options.query};
}

BridgeOptions bridge_options() {
  BridgeOptions o;
#ifdef NUVRA_TEST_HOOKS
  if (const char* host = std::getenv("NUVRA_TEST_YOUTUBE_BRIDGE_HOST"); host && *host) o.host = host;
  if (const char* site = std::getenv("NUVRA_TEST_YOUTUBE_SITE"); site && *site) o.query = "?site=" + youtube_site();
#endif
  return o;
}

}  // namespace nuvra::youtube_player
