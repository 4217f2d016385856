// The bridge page server: every request gets the page with its fixed head, a client that sends
// nothing does not hold the server, and the page names the addresses of the settings.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "spotify/bridge.h"

namespace nuvra::spotify {
namespace {

int connect_to(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  return fd;
}

std::string exchange(int port, const std::string& request) {
  const int fd = connect_to(port);
  if (!request.empty()) (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

TEST(SpotifyBridge, EveryRequestGetsThePage) {
  auto url = start_spotify_bridge("<p>page</p>");
  ASSERT_TRUE(url.ok()) << url.error();
  ASSERT_TRUE(url->url.starts_with("http://127.0.0.1:")) << url->url;
  ASSERT_TRUE(url->url.ends_with("/"));
  const int port = std::atoi(url->url.substr(17).c_str());
  const std::string expected =
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 11\r\nCache-Control: no-store\r\n"
      "Permissions-Policy: encrypted-media=*, autoplay=*\r\nConnection: close\r\n\r\n<p>page</p>";
  for (const char* request : {"GET / HTTP/1.1\r\n\r\n", "POST /anything?x=1 HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc",
                              "garbage\r\n\r\n"})
    EXPECT_EQ(exchange(port, request), expected) << request;

  // A client that connects and says nothing is answered too, and does not hold the next one.
  const int silent = connect_to(port);
  EXPECT_EQ(exchange(port, "GET / HTTP/1.1\r\n\r\n"), expected);
  ::close(silent);
}

TEST(SpotifyBridge, ThePageLoadsTheScriptAndAsksTheApiOfTheSettings) {
  SpotifySettings s = default_spotify_settings();
  const std::string page = spotify_player_page(s);
  EXPECT_NE(page.find("<meta charset=\"utf-8\""), std::string::npos);
  EXPECT_NE(page.find("'" + s.sdk + "'"), std::string::npos);
  s.sdk = "http://127.0.0.1:9/spotify-player.js";
  s.api_base = "http://127.0.0.1:9/v1";
  const std::string local = spotify_player_page(s);
  EXPECT_NE(local.find("'http://127.0.0.1:9/spotify-player.js'"), std::string::npos);
  EXPECT_NE(local.find("'http://127.0.0.1:9/v1'"), std::string::npos);
  EXPECT_EQ(local.find("spotify.com"), std::string::npos);
  EXPECT_EQ(local.find("scdn.co"), std::string::npos);
}

}  // namespace
}  // namespace nuvra::spotify
