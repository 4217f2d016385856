// The YouTube bridge's page server: where it listens, what it answers, and that clients which send
// nothing or too much neither freeze it nor reach the page.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app_harness.h"
#include "http_client.h"
#include "platform/page_server.h"
#include "youtube_player/bridge.h"
#include "youtube_player/install.h"
#include "youtube_player/player_url.h"

namespace nuvra {
namespace {

using testing::http_exchange;

// Each test starts a bridge of its own, takes the port out of the address it reports, and talks to
// it over a raw socket, so that malformed, repeated or missing headers go out exactly as written.
// The expected page is read from the source tree at run time, so editing the page needs no change
// here. The last tests go through the install step and check that the command, the application
// state and the running server agree, or that a failed start leaves no address behind.
std::string page_file() {
  std::ifstream in(std::string(NUVRA_SOURCE_DIR) + "/frontend/public/youtube-player.html", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int port_of(const std::string& url) {
  std::smatch m;
  if (!std::regex_match(url, m, std::regex(R"(http://127\.0\.0\.1:(\d+)/)"))) return -1;
  return std::stoi(m[1]);
}

// The host is a parameter because the bridge answers 403 unless it names the bridge's own address
// and port.
std::string get(int port, const std::string& target, const std::string& host) {
  return http_exchange(port, "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nAccept: */*\r\n\r\n");
}

// When there is no line end the whole text comes back, so the client's "<no connection>" or "<no
// end>" shows up in the failure message.
std::string status_of(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

TEST(YoutubeBridge, ListensOnLoopbackOnAPortTheSystemChose) {
  auto a = youtube_player::start_youtube_bridge();
  // A second bridge beside the first shows that the port isn't fixed: a fixed one could not give
  // two working addresses with different ports.
  auto b = youtube_player::start_youtube_bridge();
  ASSERT_TRUE(a) << a.error();
  ASSERT_TRUE(b) << b.error();
  const int pa = port_of(a->url), pb = port_of(b->url);
  EXPECT_GT(pa, 0) << a->url;
  EXPECT_GT(pb, 0) << b->url;
  EXPECT_NE(pa, pb);
}

TEST(YoutubeBridge, ServesThePageByteForByteToEveryRequestForIt) {
  auto url = youtube_player::start_youtube_bridge();
  ASSERT_TRUE(url) << url.error();
  const int port = port_of(url->url);
  const std::string host = "127.0.0.1:" + std::to_string(port);
  const std::string page = page_file();
  // The refusal test looks for this marker to prove the page was not sent, which would mean
  // nothing if the page lacked it. It also catches a page file that could not be read, since that
  // gives an empty string.
  ASSERT_NE(page.find("nuvra-youtube"), std::string::npos);
  // The comparison covers the header order and spelling too, so adding or moving a header in the
  // server means changing this text.
  const std::string expected =
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(page.size()) +
      "\r\nReferrer-Policy: strict-origin-when-cross-origin\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + page;
  // The same page again, and with a query.
  EXPECT_EQ(get(port, "/", host), expected);
  EXPECT_EQ(get(port, "/", host), expected);
  // The query is ignored when the path is matched, and its content does not alter the page.
  EXPECT_EQ(get(port, "/?site=http://127.0.0.1:9", host), expected);
}

TEST(YoutubeBridge, RefusesOtherPathsHostsAndMethods) {
  auto url = youtube_player::start_youtube_bridge();
  ASSERT_TRUE(url) << url.error();
  const int port = port_of(url->url);
  const std::string own = "127.0.0.1:" + std::to_string(port);
  // Every row differs from a good request in one respect, so its status can be tied to that cause.
  // The host must match with its port, and a second Host header is refused even when the first is
  // right. The 20000-byte filler is there to exceed the header limit.
  struct Case {
    std::string request;
    std::string status;
  } cases[] = {
      {"GET /favicon.ico HTTP/1.1\r\nHost: " + own + "\r\n\r\n", "HTTP/1.1 404 Not Found"},
      {"GET /../etc/passwd HTTP/1.1\r\nHost: " + own + "\r\n\r\n", "HTTP/1.1 404 Not Found"},
      {"GET /youtube-player.html/x HTTP/1.1\r\nHost: " + own + "\r\n\r\n", "HTTP/1.1 404 Not Found"},
      // A site that rebinds its own name to 127.0.0.1 sends its name as the host.
      {"GET / HTTP/1.1\r\nHost: rebound.example:" + std::to_string(port) + "\r\n\r\n", "HTTP/1.1 403 Forbidden"},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n", "HTTP/1.1 403 Forbidden"},
      {"GET / HTTP/1.1\r\nAccept: */*\r\n\r\n", "HTTP/1.1 403 Forbidden"},
      {"GET / HTTP/1.1\r\nHost: " + own + "\r\nHost: evil.example\r\n\r\n", "HTTP/1.1 403 Forbidden"},
      {"POST / HTTP/1.1\r\nHost: " + own + "\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"},
      {"nonsense\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET / HTTP/1.1\r\nHost: " + own + "\r\nX-Filler: " + std::string(20000, 'a') + "\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large"},
  };
  for (const auto& c : cases) {
    const std::string answer = http_exchange(port, c.request);
    // Only the first 80 characters are printed, which keeps the long filler out of the failure
    // output.
    EXPECT_EQ(status_of(answer), c.status) << c.request.substr(0, 80);
    // A refusal status could still be followed by the page, so the body is checked as well.
    EXPECT_EQ(answer.find("nuvra-youtube"), std::string::npos) << c.request.substr(0, 80);
  }
}

TEST(YoutubeBridge, AClientThatSaysNothingIsClosedAfterTheTimeOut) {
  youtube_player::BridgeOptions options;
  options.limits.request_timeout = std::chrono::milliseconds(300);
  auto url = youtube_player::start_youtube_bridge(options);
  ASSERT_TRUE(url) << url.error();
  const int port = port_of(url->url);
  const int silent = testing::connect_to("127.0.0.1", port);
  ASSERT_GE(silent, 0);
  // Half a request line, then nothing.
  ::send(silent, "GET / HT", 8, MSG_NOSIGNAL);
  // An empty string means the server closed without sending a byte; a connection still open after
  // a minute would give no value and fail.
  EXPECT_EQ(testing::read_to_end(silent), std::optional<std::string>(""));
  ::close(silent);
  // The bridge must still serve others once it has dropped the silent client.
  EXPECT_EQ(status_of(get(port, "/", "127.0.0.1:" + std::to_string(port))), "HTTP/1.1 200 OK");
}

TEST(YoutubeBridge, IdleConnectionsMakeRoomForRealRequests) {
  // Silent clients that would keep their slots far longer than the test lasts, as many as there
  // are slots, and one more before every real request: each real request is still answered.
  youtube_player::BridgeOptions options;
  // Ten minutes is far beyond the client's one-minute wait, so a time-out can't free a slot here;
  // only giving up an idle connection can.
  options.limits.request_timeout = std::chrono::seconds(600);
  auto url = youtube_player::start_youtube_bridge(options);
  ASSERT_TRUE(url) << url.error();
  const int port = port_of(url->url);
  const std::string host = "127.0.0.1:" + std::to_string(port);
  std::vector<int> idle;
  // A failed assertion inside the lambda leaves the lambda only, not the test.
  auto hold_one = [&] {
    idle.push_back(testing::connect_to("127.0.0.1", port));
    ASSERT_GE(idle.back(), 0);
    ::send(idle.back(), "G", 1, MSG_NOSIGNAL);
  };
  // All slots are taken before the first real request, so even that one needs an idle client to
  // give way.
  for (std::size_t i = 0; i < options.limits.max_connections; ++i) hold_one();
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(status_of(get(port, "/", host)), "HTTP/1.1 200 OK") << "request " << i;
    hold_one();
  }
  // The oldest idle client gave way: its connection ended without an answer.
  EXPECT_EQ(testing::read_to_end(idle.front()), std::optional<std::string>(""));
  // The dropped connections are closed here too, since their descriptors stay open on this side.
  for (int fd : idle) ::close(fd);
}

TEST(YoutubeBridge, ABindFailureNamesTheStepAndTheCause) {
  youtube_player::BridgeOptions options;
  options.host = "192.0.2.1";  // an address of no interface of this machine
  auto url = youtube_player::start_youtube_bridge(options);
  ASSERT_FALSE(url);
  // The first part is the bridge's own wording, the rest the system's text for the bind error.
  EXPECT_EQ(url.error(), "nie mogę uruchomić mostu YouTube: Cannot assign requested address");
}

class YoutubePlayerInstall : public testing::AppHarness<> {};

TEST_F(YoutubePlayerInstall, TheCommandAnswersTheAddressThatServesThePage) {
  Install in{app, table};
  // Installing registers the command and stores the address, so it has to come before the call.
  ASSERT_TRUE(install_youtube_player(in));
  auto answer = call("youtube_player_url");
  ASSERT_TRUE(answer.ok) << answer.error;
  const std::string url = answer.value.get<std::string>();
  // The command must hand out the stored address, not one of another bridge.
  ASSERT_EQ(url, app.state<youtube_player::PlayerUrl>().url);
  const int port = port_of(url);
  ASSERT_GT(port, 0) << url;
  EXPECT_EQ(status_of(get(port, "/", "127.0.0.1:" + std::to_string(port))), "HTTP/1.1 200 OK");
}

#ifdef NUVRA_TEST_HOOKS
TEST_F(YoutubePlayerInstall, AServerThatCannotStartEndsTheStartUpWithItsMessage) {
  ::setenv("NUVRA_TEST_YOUTUBE_BRIDGE_HOST", "192.0.2.1", 1);
  Install in{app, table};
  // The variable is removed right after this call, before a failed check can leave the test and
  // pass it on to later ones.
  auto r = install_youtube_player(in);
  ::unsetenv("NUVRA_TEST_YOUTUBE_BRIDGE_HOST");
  ASSERT_FALSE(r);
  // The bridge's message already starts with these words, and the install step puts the same words
  // in front of it.
  EXPECT_EQ(r.error(), "nie mogę uruchomić mostu YouTube: nie mogę uruchomić mostu YouTube: Cannot assign requested address");
  // With no address stored, nothing can later pick up one that leads nowhere.
  EXPECT_EQ(app.try_state<youtube_player::PlayerUrl>(), nullptr);
}
#endif

}  // namespace
}  // namespace nuvra
