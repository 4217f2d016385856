// The redirect listener against a client on the loopback that plays the browser: the outcome of
// each kind of request, the page the browser gets, and the clients that must not stall the wait.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "youtube/oauth/redirect.h"

namespace nuvra::oauth {
namespace {

using namespace std::chrono_literals;

int connect_to(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends the bytes and reads the answer until the listener closes the connection.
std::string visit(int port, const std::string& bytes) {
  const int fd = connect_to(port);
  EXPECT_GE(fd, 0);
  if (fd < 0) return {};
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  std::string got;
  char buf[4096];
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) continue;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return got;
}

std::string get(const std::string& target) { return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }

struct Waiting {
  int port = 0;
  std::future<Result<std::string>> outcome;
};

Waiting start_wait(const std::string& state, RedirectWait wait = {}) {
  auto listener = RedirectListener::open();
  EXPECT_TRUE(listener.ok());
  Waiting w;
  w.port = listener->port();
  EXPECT_EQ(listener->redirect_uri(), "http://127.0.0.1:" + std::to_string(w.port));
  w.outcome = std::async(std::launch::async, [l = std::move(*listener), state, wait]() mutable {
    return wait_for_redirect(std::move(l), state, wait);
  });
  return w;
}

std::string outcome_text(const Result<std::string>& r) { return r ? "code:" + *r : "error:" + r.error(); }

constexpr const char* kState = "s7Ate-_x";

TEST(OauthRedirect, TheRequestWithThisStateDecides) {
  const struct {
    const char* target;
    const char* outcome;
    const char* page_says;
  } cases[] = {
      {"/?code=abc&state=s7Ate-_x", "code:abc", "Gotowe"},
      {"/?state=s7Ate-_x&scope=x&code=abc", "code:abc", "Możesz wrócić do Nuvra"},
      {"/?code=a%2Fb+c%&state=s7Ate-_x", "code:a/b c%", "Gotowe"},
      {"/?code=%zz&state=s7Ate-_x", "code:%zz", "Gotowe"},
      {"/?code=first&code=second&code&state=s7Ate-_x", "code:second", "Gotowe"},
      {"/?code=&state=s7Ate-_x", "code:", "Gotowe"},
      {"/?%63ode=abc&state=s7Ate-_x", "error:odpowiedź bez kodu", "odpowiedź bez kodu"},
      {"/?state=s7Ate-_x", "error:odpowiedź bez kodu", "Nie udało się"},
      {"/?error=access_denied&code=abc&state=s7Ate-_x", "error:zgoda nieudzielona: access_denied", "zgoda nieudzielona"},
      {"/?error=&state=s7Ate-_x", "error:zgoda nieudzielona: ", "Nie udało się"},
      {"/?error=%3Cscript%3E&state=s7Ate-_x", "error:zgoda nieudzielona: <script>", "&lt;script&gt;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    Waiting w = start_wait(kState);
    const std::string page = visit(w.port, get(c.target));
    EXPECT_EQ(outcome_text(w.outcome.get()), c.outcome);
    EXPECT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n")) << page;
    EXPECT_NE(page.find(c.page_says), std::string::npos) << page;
    const auto body = page.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos);
    EXPECT_NE(page.find("Content-Length: " + std::to_string(page.size() - body - 4) + "\r\n"), std::string::npos);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
  }
}

// Requests that do not carry this sign-in's state are answered and the wait goes on; so are
// connections that deliver no readable request line in time.
TEST(OauthRedirect, OtherRequestsAreAnsweredOrDroppedAndTheWaitGoesOn) {
  const struct {
    const char* name;
    std::string bytes;
    const char* page_says;  // nullptr: closed without an answer
  } cases[] = {
      {"state differs in case", get("/?code=abc&state=S7ATE-_X"), "odpowiedź nie pasuje do zapytania"},
      {"forged error", get("/?error=access_denied&state=other"), "odpowiedź nie pasuje do zapytania"},
      {"icon", get("/favicon.ico"), "odpowiedź bez kodu"},
      {"empty line", "", "odpowiedź bez kodu"},
      {"not UTF-8", "GET /?code=\xff&state=s7Ate-_x HTTP/1.1\r\n\r\n", nullptr},
      {"endless line", std::string(20000, 'a'), nullptr},
  };
  RedirectWait wait;
  wait.line_time = 300ms;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Waiting w = start_wait(kState, wait);
    std::string page;
    if (c.bytes.empty()) {
      // A connection closed at once, before sending anything.
      const int fd = connect_to(w.port);
      ::shutdown(fd, SHUT_WR);
      char buf[4096];
      for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) page.append(buf, static_cast<std::size_t>(n));
      ::close(fd);
    } else {
      page = visit(w.port, c.bytes);
    }
    if (c.page_says) EXPECT_NE(page.find(c.page_says), std::string::npos) << page;
    else EXPECT_EQ(page, "");
    EXPECT_EQ(w.outcome.wait_for(0s), std::future_status::timeout);
    EXPECT_NE(visit(w.port, get("/?code=ok&state=s7Ate-_x")).find("Gotowe"), std::string::npos);
    EXPECT_EQ(outcome_text(w.outcome.get()), "code:ok");
  }
}

TEST(OauthRedirect, ASilentConnectionCannotHoldTheWait) {
  RedirectWait wait;
  wait.line_time = 300ms;
  Waiting w = start_wait(kState, wait);
  const int silent = connect_to(w.port);  // connects first and never sends a byte
  ASSERT_GE(silent, 0);
  EXPECT_NE(visit(w.port, get("/?code=ok&state=s7Ate-_x")).find("Gotowe"), std::string::npos);
  EXPECT_EQ(outcome_text(w.outcome.get()), "code:ok");
  ::close(silent);
}

TEST(OauthRedirect, SilentConnectionsDoNotAddUpBeforeTheBrowsersRequest) {
  // Each silent client may keep its connection far longer than the test waits for the page: the
  // browser's request is answered only if the wait reads it beside them, not after them.
  RedirectWait wait;
  wait.line_time = 120s;
  wait.limit = 600s;
  const struct {
    const char* name;
    int silent;
  } cases[] = {{"twenty silent clients", 20}, {"more silent clients than are read at once", 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Waiting w = start_wait(kState, wait);
    std::vector<int> silent;
    for (int i = 0; i < c.silent; ++i) {
      silent.push_back(connect_to(w.port));
      ASSERT_GE(silent.back(), 0);
    }
    EXPECT_NE(visit(w.port, get("/?code=ok&state=s7Ate-_x")).find("Gotowe"), std::string::npos);
    for (int fd : silent) ::close(fd);
    EXPECT_EQ(outcome_text(w.outcome.get()), "code:ok");
  }
}

TEST(OauthRedirect, WithoutARequestTheWaitEndsAtItsLimitAndFreesThePort) {
  RedirectWait wait;
  wait.limit = 400ms;
  Waiting w = start_wait(kState, wait);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(outcome_text(w.outcome.get()), "error:upłynął czas oczekiwania na zgodę");
  EXPECT_GE(std::chrono::steady_clock::now() - started, 350ms);
  EXPECT_LT(connect_to(w.port), 0);  // nobody listens there any more
}

}  // namespace
}  // namespace nuvra::oauth
