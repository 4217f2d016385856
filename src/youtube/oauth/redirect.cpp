#include "youtube/oauth/redirect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "common/utf8.h"
#include "youtube/oauth/page.h"
#include "youtube/oauth/percent.h"

namespace nuvra::oauth {
namespace {

using Clock = std::chrono::steady_clock;

std::string cause() { return std::strerror(errno); }

int millis_until(Clock::time_point t) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1'000'000));
}

// A connection taken from the listener, read as its bytes arrive while the wait looks after the
// others too.
struct Pending {
  int fd;
  Clock::time_point until;  // its request line must be in by then
  std::string line;
};

enum class LineState { Partial, Complete, Failed };

// Reads what `p` has delivered of its request line without waiting: the bytes up to and including
// the first line feed, or what came before the peer closed. Failed when the read fails or the line
// outgrows the cap.
LineState read_line_part(Pending& p, std::size_t cap) {
  char buf[1024];
  for (;;) {
    const std::size_t room = cap - p.line.size();
    if (room == 0) return LineState::Failed;
    const ssize_t n = ::recv(p.fd, buf, std::min(room, sizeof buf), MSG_PEEK);
    if (n == 0) return LineState::Complete;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK ? LineState::Partial : LineState::Failed;
    }
    // Take only what belongs to the line; the rest of the request stays unread.
    const std::string_view got(buf, static_cast<std::size_t>(n));
    const std::size_t lf = got.find('\n');
    const std::size_t take = lf == std::string_view::npos ? got.size() : lf + 1;
    const ssize_t consumed = ::recv(p.fd, buf, take, 0);
    if (consumed <= 0) return LineState::Failed;
    p.line.append(buf, static_cast<std::size_t>(consumed));
    if (lf != std::string_view::npos && static_cast<std::size_t>(consumed) == take) return LineState::Complete;
  }
}

struct Redirect {
  std::optional<std::string> code, state, error;
};

Redirect parse_line(std::string_view line) {
  // The second field of the line, split at runs of white space, is the target.
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  std::string_view target;
  std::size_t i = 0;
  for (int field = 0; field < 2; ++field) {
    while (i < line.size() && space(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !space(line[i])) ++i;
    if (field == 1) target = line.substr(start, i - start);
  }
  Redirect r;
  const std::size_t q = target.find('?');
  if (q == std::string_view::npos) return r;
  std::string_view query = target.substr(q + 1);
  for (;;) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    const std::size_t eq = piece.find('=');
    if (eq != std::string_view::npos) {
      const std::string_view name = piece.substr(0, eq);
      const std::string_view value = piece.substr(eq + 1);
      if (name == "code") r.code = percent_decode(value);
      else if (name == "state") r.state = percent_decode(value);
      else if (name == "error") r.error = percent_decode(value);
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return r;
}

void answer(int fd, std::string_view title, std::string_view message) {
  const std::string page = oauth_page(title, message);
  std::size_t done = 0;
  while (done < page.size()) {
    const ssize_t n = ::send(fd, page.data() + done, page.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the browser's problem, not the sign-in's
    done += static_cast<std::size_t>(n);
  }
}

constexpr std::string_view kFailedTitle = "Nie udało się";

// Ends an answered connection: what the browser sent after its request line is read away before
// the close (briefly and boundedly), since closing with unread bytes resets the connection and the
// browser could lose the page.
void finish(int conn) {
  ::shutdown(conn, SHUT_WR);
  const auto until = Clock::now() + std::chrono::milliseconds(500);
  char buf[4096];
  std::size_t drained = 0;
  while (drained < (64u << 10)) {
    const ssize_t n = ::recv(conn, buf, sizeof buf, 0);
    if (n > 0) {
      drained += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) break;
    const int wait = millis_until(until);
    if (wait == 0) break;
    pollfd p{conn, POLLIN, 0};
    ::poll(&p, 1, wait);
  }
  ::close(conn);
}

}  // namespace

Result<RedirectListener> RedirectListener::open() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail("nie mogę otworzyć gniazda: " + cause());
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
    std::string why = cause();
    ::close(fd);
    return fail("nie mogę otworzyć gniazda: " + why);
  }
  socklen_t len = sizeof addr;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    std::string why = cause();
    ::close(fd);
    return fail("nie znam własnego portu: " + why);
  }
  return RedirectListener(fd, ntohs(addr.sin_port));
}

RedirectListener::RedirectListener(RedirectListener&& other) noexcept : fd_(other.fd_), port_(other.port_) {
  other.fd_ = -1;
}

RedirectListener& RedirectListener::operator=(RedirectListener&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    port_ = other.port_;
    other.fd_ = -1;
  }
  return *this;
}

RedirectListener::~RedirectListener() {
  if (fd_ >= 0) ::close(fd_);
}

std::string RedirectListener::redirect_uri() const { return "http://127.0.0.1:" + std::to_string(port_); }

Result<std::string> wait_for_redirect(RedirectListener listener, const std::string& state, const RedirectWait& wait) {
  const int fd = listener.fd_;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return fail("nie mogę nasłuchiwać: " + cause());
  const auto deadline = Clock::now() + wait.limit;
  // Every connection is read at the same time, so that silent ones cannot add up their time-outs
  // before the browser's request is looked at; the oldest makes room when too many are open.
  std::deque<Pending> pending;
  struct CloseAll {
    std::deque<Pending>& list;
    ~CloseAll() {
      for (const Pending& p : list) ::close(p.fd);
    }
  } close_all{pending};
  std::vector<pollfd> fds;
  for (;;) {
    const auto now = Clock::now();
    if (now >= deadline) return fail("upłynął czas oczekiwania na zgodę");
    if (wait.abandoned && wait.abandoned()) return fail("wylogowano w trakcie logowania");
    std::erase_if(pending, [&](const Pending& p) {
      if (p.until > now) return false;
      ::close(p.fd);
      return true;
    });

    auto next_look = std::min(deadline, now + wait.poll);
    fds.assign(1, pollfd{fd, POLLIN, 0});
    for (const Pending& p : pending) {
      fds.push_back(pollfd{p.fd, POLLIN, 0});
      next_look = std::min(next_look, p.until);
    }
    if (::poll(fds.data(), fds.size(), std::max(millis_until(next_look), 1)) < 0 && errno != EINTR)
      return fail("nasłuch przerwany: " + cause());

    // The connections that have spoken, oldest first; those taken below are read next time round.
    std::vector<Pending> ready;
    for (std::size_t i = fds.size() - 1; i >= 1; --i) {
      if (fds[i].revents == 0) continue;
      auto it = pending.begin() + static_cast<std::ptrdiff_t>(i - 1);
      ready.insert(ready.begin(), std::move(*it));
      pending.erase(it);
    }
    for (;;) {
      const int conn = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (conn < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) break;
        for (const Pending& p : ready) ::close(p.fd);
        return fail("nasłuch przerwany: " + cause());
      }
      if (pending.size() >= wait.max_pending) {
        ::close(pending.front().fd);
        pending.pop_front();
      }
      pending.push_back(Pending{conn, Clock::now() + wait.line_time, {}});
    }

    for (std::size_t k = 0; k < ready.size(); ++k) {
      Pending& p = ready[k];
      const LineState got = read_line_part(p, wait.line_cap);
      if (got == LineState::Partial) {
        pending.push_back(std::move(p));
        continue;
      }
      if (got == LineState::Failed || !valid_utf8(p.line)) {
        ::close(p.fd);
        continue;
      }
      const Redirect r = parse_line(p.line);
      // Only a request carrying this sign-in's state may end it: anything else (a stray page, an
      // icon, a forged redirect) is told why and the wait goes on.
      if (!r.state || *r.state != state) {
        answer(p.fd, kFailedTitle, r.state ? "odpowiedź nie pasuje do zapytania" : "odpowiedź bez kodu");
        finish(p.fd);
        continue;
      }
      Result<std::string> outcome = r.error ? Result<std::string>(fail("zgoda nieudzielona: " + *r.error))
                                    : !r.code ? Result<std::string>(fail("odpowiedź bez kodu"))
                                              : Result<std::string>(*r.code);
      if (outcome) answer(p.fd, "Gotowe", "Możesz wrócić do Nuvra i zamknąć tę kartę.");
      else answer(p.fd, kFailedTitle, outcome.error());
      finish(p.fd);
      for (std::size_t rest = k + 1; rest < ready.size(); ++rest) ::close(ready[rest].fd);
      return outcome;
    }
  }
}

}  // namespace nuvra::oauth
