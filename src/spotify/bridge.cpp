#include "spotify/bridge.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/tasks.h"
#include "spotify/default_page.h"

namespace nuvra::spotify {

namespace {

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  if (from == to) return;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

void serve(int listener, std::string response) {
  for (;;) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno != EINTR && errno != ECONNABORTED) {
        pollfd p{listener, POLLIN, 0};
        ::poll(&p, 1, 100);
      }
      continue;
    }
    // One read of the request, whatever it asks: every request gets the page.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(kRequestWait.count())) > 0) {
      char buffer[2048];
      (void)::recv(fd, buffer, sizeof buffer, 0);
    }
    std::size_t sent = 0;
    while (sent < response.size()) {
      pollfd w{fd, POLLOUT, 0};
      if (::poll(&w, 1, static_cast<int>(kRequestWait.count())) <= 0) break;
      const ssize_t n = ::send(fd, response.data() + sent, response.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
  }
}

}  // namespace

std::string spotify_player_page(const SpotifySettings& settings) {
  std::string page(kDefaultPlayerPage);
  const SpotifySettings defaults = default_spotify_settings();
  replace_all(page, defaults.sdk, settings.sdk);
  replace_all(page, defaults.api_base, settings.api_base);
  return page;
}

std::string spotify_page_response(const std::string& page) {
  return "HTTP/1.1 200 OK\r\n"
         "Content-Type: text/html; charset=utf-8\r\n"
         "Content-Length: " + std::to_string(page.size()) + "\r\n"
         "Cache-Control: no-store\r\n"
         "Permissions-Policy: encrypted-media=*, autoplay=*\r\n"
         "Connection: close\r\n"
         "\r\n" + page;
}

Result<PlayerUrl> start_spotify_bridge(const std::string& page) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(std::string("nie mogę uruchomić mostu Spotify: ") + std::strerror(errno));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
    const std::string cause = std::strerror(errno);
    ::close(fd);
    return fail("nie mogę uruchomić mostu Spotify: " + cause);
  }
  socklen_t len = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    const std::string cause = std::strerror(errno);
    ::close(fd);
    return fail("nie mogę odczytać adresu mostu Spotify: " + cause);
  }
  const std::string address = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  if (!tasks::spawn_thread("spotify-player", [fd, response = spotify_page_response(page)] { serve(fd, response); })) {
    ::close(fd);
    return fail("nie mogę uruchomić wątku mostu Spotify");
  }
  return PlayerUrl{"http://" + address + "/"};
}

}  // namespace nuvra::spotify
