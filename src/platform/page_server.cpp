/*
 * Serves one fixed HTML page over HTTP/1.1, one request per connection. The accept loop admits
 * each connection to a bounded set of slots and gives it a thread, which reads the request head,
 * answers it and closes the socket. The threads share the page, the slots and the listener's own
 * address, against which each request's Host is checked. Reading and writing have deadlines, so a
 * stalled client gives its slot back.
 */
#include "platform/page_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <cerrno>
#include <cstring>

#include "platform/connection_slots.h"
#include "platform/tasks.h"

namespace nuvra::platform {
namespace {

using Clock = std::chrono::steady_clock;

// A deadline already passed must give 0, because poll takes a negative timeout as waiting without
// end. The upper bound keeps the count within an int.
int left_ms(Clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// True when fd is ready for `events` before `until`.
bool wait_ready(int fd, short events, Clock::time_point until) {
  // A signal restarts the wait with the time that remains, not the full time. An error or hang-up
  // also counts as ready; the recv or send that follows reports it.
  for (;;) {
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, left_ms(until));
    if (r > 0) return true;
    if (r == 0 || errno != EINTR) return false;
  }
}

// The request head (up to the blank line), or nothing when it does not come in time; `too_big`
// tells a head that outgrew the bound.
std::optional<std::string> read_head(int fd, const PageServerLimits& limits, bool& too_big) {
  // One deadline covers the whole head, so a client that sends a byte at a time gains no extra
  // time.
  const auto until = Clock::now() + limits.request_timeout;
  std::string head;
  char buf[2048];
  while (head.find("\r\n\r\n") == std::string::npos) {
    if (head.size() > limits.max_request_bytes) {
      too_big = true;
      return std::nullopt;
    }
    if (!wait_ready(fd, POLLIN, until)) return std::nullopt;
    const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    // Readiness can vanish between poll and recv; MSG_DONTWAIT then returns at once and the loop
    // waits again under the same deadline.
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return std::nullopt;
    head.append(buf, static_cast<std::size_t>(n));
  }
  // The last read can carry the head past the bound. With a limit of 4096, a head that ends at
  // byte 4100 is refused, but bytes after the blank line do not count.
  if (head.find("\r\n\r\n") + 4 > limits.max_request_bytes) {
    too_big = true;
    return std::nullopt;
  }
  return head;
}

void send_all(int fd, const std::string& bytes, const PageServerLimits& limits) {
  const auto until = Clock::now() + limits.write_timeout;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL makes a closed connection an error return; otherwise SIGPIPE would by default
    // end the whole program.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_ready(fd, POLLOUT, until)) continue;
    return;  // the client is gone or too slow: only this connection ends
  }
}

std::string lower(std::string s) {
  // tolower is undefined for negative values, which a plain char above 127 may have, hence the
  // cast.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string short_answer(const char* status) {
  return std::string("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// The answer to one request head.
std::string answer(const std::string& head, const std::string& own_host, const std::string& page,
                   const std::string& extra) {
  const auto line_end = head.find("\r\n");
  // In "GET / HTTP/1.1" the spaces are at 3 and 5, so the method is the first 3 characters and the
  // target the one at 4. A line with fewer than two spaces is answered with 400.
  const std::string line = head.substr(0, line_end);
  const auto sp1 = line.find(' ');
  const auto sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
  if (sp2 == std::string::npos) return short_answer("400 Bad Request");
  const std::string method = line.substr(0, sp1);
  const std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);

  std::string host;
  int hosts = 0;
  for (auto pos = line_end + 2; pos < head.size();) {
    const auto end = head.find("\r\n", pos);
    // Two line ends in a row mark the end of the fields; whatever follows is not read.
    if (end == std::string::npos || end == pos) break;
    const std::string field = head.substr(pos, end - pos);
    const auto colon = field.find(':');
    if (colon != std::string::npos && lower(trim(field.substr(0, colon))) == "host") {
      host = trim(field.substr(colon + 1));
      ++hosts;
    }
    pos = end + 2;
  }
  if (hosts != 1 || lower(host) != own_host) return short_answer("403 Forbidden");
  // The query is cut off, so "/?a=1" still gets the page. The path is judged before the method: a
  // POST to another path gets 404, not 405.
  const std::string path = target.substr(0, target.find('?'));
  if (path != "/") return short_answer("404 Not Found");
  if (method != "GET") return short_answer("405 Method Not Allowed");
  return page_response_head(page.size(), extra) + page;
}

void serve_connection(const std::shared_ptr<ConnectionSlots::Slot>& slot, ConnectionSlots& slots,
                      const std::string& own_host, const std::string& page, const PageServerLimits& limits,
                      const std::string& extra) {
  const int fd = slot->fd;
  bool too_big = false;
  auto head = read_head(fd, limits, too_big);
  // A connection that was made to give way to a newer one ends without an answer.
  if (slots.answering(*slot)) {
    if (head) send_all(fd, answer(*head, own_host, page, extra), limits);
    else if (too_big) send_all(fd, short_answer("431 Request Header Fields Too Large"), limits);
    ::shutdown(fd, SHUT_WR);
  }
  // The slot is released while its descriptor still belongs to this connection; after the close
  // the kernel may give the same number to a new one.
  slots.release(slot);
  ::close(fd);
}

}  // namespace

// Takes a numeric IPv4 address only; a host name fails with EINVAL. The port stays 0, so the
// system picks a free one, which listener_address reads back. On success the caller owns the
// descriptor.
Result<int> bind_listener(const std::string& host) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) return fail(std::strerror(EINVAL));
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(std::strerror(errno));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0) {
    // Saved first, since close may overwrite errno.
    const int err = errno;
    ::close(fd);
    return fail(std::strerror(err));
  }
  return fd;
}

Result<std::string> listener_address(int fd) {
  sockaddr_in bound{};
  socklen_t len = sizeof bound;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) != 0) return fail(std::strerror(errno));
  char ip[INET_ADDRSTRLEN] = {};
  if (!inet_ntop(AF_INET, &bound.sin_addr, ip, sizeof ip)) return fail(std::strerror(errno));
  return std::string(ip) + ":" + std::to_string(ntohs(bound.sin_port));
}

// The extra headers go in as they are, so each must end with its own \r\n or it would run into the
// Connection line. The length is in bytes, not characters.
std::string page_response_head(std::size_t length, const std::string& extra) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(length) +
         "\r\nReferrer-Policy: strict-origin-when-cross-origin\r\nCache-Control: no-store\r\n" + extra +
         "Connection: close\r\n\r\n";
}

// Does not return: run it on a thread of its own. The connection threads hold shared pointers, so
// the page, headers and slots live as long as the last of them.
void serve_page(int listener, std::shared_ptr<const std::string> page, PageServerLimits limits,
                std::string extra_headers) {
  const auto extra = std::make_shared<const std::string>(std::move(extra_headers));
  auto own = listener_address(listener);
  const auto own_host = std::make_shared<const std::string>(own ? *own : std::string());
  auto slots = std::make_shared<ConnectionSlots>();
  for (;;) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // A failed accept (a client that gave up, no descriptors left) costs only that connection;
      // a short wait keeps a lasting failure from spinning.
      if (errno != EINTR && errno != ECONNABORTED) ::poll(nullptr, 0, 50);
      continue;
    }
    auto slot = slots->admit(fd, limits.max_connections);
    if (!slot) {
      ::close(fd);  // every slot is answering a request: refused rather than queued without bound
      continue;
    }
    const bool started = tasks::spawn_thread("page-connection", [slot, slots, own_host, page, limits, extra] {
      serve_connection(slot, *slots, *own_host, *page, limits, *extra);
    });
    // With no thread to run serve_connection, the slot and the descriptor must be given back here.
    if (!started) {
      slots->release(slot);
      ::close(fd);
    }
  }
}

}  // namespace nuvra::platform
