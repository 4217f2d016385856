// The bridge page server: the page with the head that lets it use protected media, the shared
// server's checks, and the stand-ins that only a test build names.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "spotify/bridge.h"

namespace nuvra::spotify {
namespace {

// Sends one raw request over a new loopback connection and returns all that comes back until the
// server closes. The tests start the bridge, take host and port from its address and write the
// request text themselves, so that they choose the method, the path and the Host header. It counts
// on the server closing after its answer; on a connection kept open the blocking read would not
// end.
std::string exchange(int port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this function has
  // to return a string.
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

TEST(SpotifyBridge, ServesThePageToItsOwnAddressOnly) {
  auto url = start_spotify_bridge(default_spotify_settings());
  ASSERT_TRUE(url.ok()) << url.error();
  ASSERT_TRUE(url->url.starts_with("http://127.0.0.1:")) << url->url;
  ASSERT_TRUE(url->url.ends_with("/")) << url->url;
  const std::string host = url->url.substr(7, url->url.size() - 8);
  const int port = std::atoi(host.substr(10).c_str());
  const std::string page(spotify_player_page());
  struct Case {
    std::string request;
    std::string status;
  };
  // The query does not matter for the page. A foreign Host gets 403 although the request reached
  // the right port.
  const Case cases[] = {
      {"GET / HTTP/1.1\r\nHost: " + host + "\r\n\r\n", "HTTP/1.1 200 OK"},
      {"GET /?x=1 HTTP/1.1\r\nHost: " + host + "\r\n\r\n", "HTTP/1.1 200 OK"},
      {"GET / HTTP/1.1\r\nHost: evil.example:80\r\n\r\n", "HTTP/1.1 403"},
      {"GET /other HTTP/1.1\r\nHost: " + host + "\r\n\r\n", "HTTP/1.1 404"},
      {"POST / HTTP/1.1\r\nHost: " + host + "\r\n\r\n", "HTTP/1.1 405"},
  };
  for (const Case& c : cases) {
    const std::string answer = exchange(port, c.request);
    EXPECT_TRUE(answer.starts_with(c.status)) << c.request << "\n" << answer.substr(0, 80);
    if (c.status.ends_with("OK")) {
      EXPECT_NE(answer.find("\r\nPermissions-Policy: encrypted-media=*, autoplay=*\r\n"), std::string::npos);
      EXPECT_NE(answer.find("\r\nCache-Control: no-store\r\n"), std::string::npos);
      EXPECT_NE(answer.find("\r\nContent-Length: " + std::to_string(page.size()) + "\r\n"), std::string::npos);
      EXPECT_TRUE(answer.ends_with("\r\n\r\n" + page));
    }
  }
}

TEST(SpotifyBridge, ThePageNamesTheServicesAndOnlyATestBuildNamesStandIns) {
  const std::string page(spotify_player_page());
  EXPECT_NE(page.find("<meta charset=\"utf-8\""), std::string::npos);
  EXPECT_NE(page.find("'https://sdk.scdn.co'"), std::string::npos);
  EXPECT_NE(page.find("'https://api.spotify.com'"), std::string::npos);
  SpotifySettings s = default_spotify_settings();
  s.sdk = "http://127.0.0.1:9/spotify-player.js";
  s.api_base = "http://127.0.0.1:8/v1";
  auto url = start_spotify_bridge(s);
  ASSERT_TRUE(url.ok());
  // Only the origin of each setting is passed on, percent-encoded: "/spotify-player.js" and "/v1"
  // are gone. With the default settings the address ends in a bare slash, as the test above
  // asserts.
  EXPECT_TRUE(url->url.ends_with("/?sdk=http%3A%2F%2F127.0.0.1%3A9&api=http%3A%2F%2F127.0.0.1%3A8")) << url->url;
}

}  // namespace
}  // namespace nuvra::spotify
