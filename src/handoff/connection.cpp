// One handoff connection: read the request line and the headers within their bounds, answer, then
// half-close and drain what the peer still sends so the reply is not lost to a reset.
#include <fcntl.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

#include "common/regular_file.h"
#include "handoff/server.h"
#include "handoff/token.h"
#include "tags/files/text.h"

namespace nuvra {
namespace {

Error os_error(int err) { return fail(std::strerror(err)); }

using Clock = std::chrono::steady_clock;

// Milliseconds left until `until` for poll, 0 when it has passed.
int left_ms(Clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  if (left <= 0) return 0;
  return left > INT32_MAX ? INT32_MAX : static_cast<int>(left);
}

// Waits until `fd` is ready for `events` or `until` has passed; false on the time-out.
Result<bool> wait_ready(int fd, short events, Clock::time_point until) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, left_ms(until));
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) return os_error(errno);
  }
}

// Buffered line reads from the socket, 8 KiB at a time, all of them before one deadline.
class LineReader {
 public:
  LineReader(int fd, Clock::time_point deadline) : fd_(fd), deadline_(deadline) {}
  // Bytes up to and including the first "\n" (less at the end of the input), at most `max`.
  Result<std::string> read_line(std::size_t max) {
    std::string line;
    for (;;) {
      while (pos_ < len_) {
        char c = buf_[pos_++];
        line += c;
        if (c == '\n') return line;
        if (line.size() >= max) return fail("wiersz żądania jest za długi");
      }
      auto ready = wait_ready(fd_, POLLIN, deadline_);
      if (!ready) return ready.take_error();
      if (!*ready) return fail("przekroczony czas oczekiwania na żądanie");
      ssize_t n = ::recv(fd_, buf_, sizeof buf_, MSG_DONTWAIT);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        return os_error(errno);
      }
      if (n == 0) return line;
      pos_ = 0;
      len_ = static_cast<std::size_t>(n);
    }
  }

 private:
  int fd_;
  Clock::time_point deadline_;
  char buf_[8192];
  std::size_t pos_ = 0, len_ = 0;
};

// The bytes, all taken by the peer within `timeout`.
Result<void> send_within(int fd, const char* data, std::size_t size, std::chrono::milliseconds timeout,
                         int flags) {
  const auto until = Clock::now() + timeout;
  // Sends first and waits only when the peer's window is full: a fast peer costs one call per piece.
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT | flags);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return os_error(errno);
      auto ready = wait_ready(fd, POLLOUT, until);
      if (!ready) return ready.take_error();
      if (!*ready) return fail("przekroczony czas wysyłania");
      continue;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

// The connection and what its writes may take.
struct Peer {
  int fd;
  std::chrono::milliseconds write_timeout;
  Result<void> send(const char* data, std::size_t size, int flags = 0) const {
    return send_within(fd, data, size, write_timeout, flags);
  }
};

Result<void> write_http_response(const Peer& peer, const std::string& status, const std::string& type,
                                 const std::string& body) {
  std::string out = http_response_head(status, type, body.size()) + body;
  return peer.send(out.data(), out.size());
}

Result<void> not_found(const Peer& peer) { return write_http_response(peer, "404 Not Found", "text/plain", ""); }

// Up to `left` bytes of `file` from where it stands, read through one buffer and sent. Only for a
// file the kernel cannot hand to the socket itself.
Result<void> copy_through_buffer(const Peer& peer, int file, std::uint64_t left) {
  std::vector<char> buf(std::size_t{1} << 16);
  while (left > 0) {
    ssize_t n = ::read(file, buf.data(), left < buf.size() ? static_cast<std::size_t>(left) : buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (n == 0) break;  // the file shrank meanwhile
    auto sent = peer.send(buf.data(), static_cast<std::size_t>(n));
    if (!sent) return sent;
    left -= static_cast<std::uint64_t>(n);
  }
  return {};
}

// At most `length` bytes of `file` from its start. The kernel moves them from the file's pages
// to the socket, as much as the socket takes in one call, with no copy through this process;
// the peer must take some of them within the write time-out each time the socket is full.
Result<void> send_file_body(const Peer& peer, int file, std::uint64_t length) {
  constexpr std::uint64_t kLargestCall = 1u << 30;
  off_t offset = 0;
  std::uint64_t left = length;
  auto until = Clock::now() + peer.write_timeout;
  while (left > 0) {
    const ssize_t n = ::sendfile(peer.fd, file, &offset, static_cast<std::size_t>(std::min(left, kLargestCall)));
    if (n > 0) {
      left -= static_cast<std::uint64_t>(n);
      until = Clock::now() + peer.write_timeout;
      continue;
    }
    if (n == 0) break;  // the file shrank meanwhile
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      auto ready = wait_ready(peer.fd, POLLOUT, until);
      if (!ready) return ready.take_error();
      if (!*ready) return fail("przekroczony czas wysyłania");
      continue;
    }
    if ((errno == EINVAL || errno == ENOSYS) && offset == 0) return copy_through_buffer(peer, file, left);
    return os_error(errno);
  }
  return {};
}

Result<void> send_track(const Peer& peer, const HandoffTrack& track) {
  auto opened = open_regular_file(track.path);
  if (!opened) return opened.take_error();
  const int file = *opened;
  struct stat st {};
  if (::fstat(file, &st) != 0) {
    int err = errno;
    ::close(file);
    return os_error(err);
  }
  const auto length = static_cast<std::uint64_t>(st.st_size);
  const std::string head = http_response_head("200 OK", "application/octet-stream", length);
  // The head waits for the body's first bytes, so both leave in the same segment.
  auto sent = peer.send(head.data(), head.size(), length > 0 ? MSG_MORE : 0);
  if (sent) sent = send_file_body(peer, file, length);
  ::close(file);
  return sent;
}

Result<void> answer(ConnectionSlots::Slot& slot, ServerContext& ctx) {
  const int fd = slot.fd;
  LineReader reader(fd, Clock::now() + ctx.limits.request_deadline);
  auto request = reader.read_line(ctx.limits.max_request_line);
  if (!request) return request.take_error();
  if (!valid_utf8(*request)) return fail("żądanie nie jest tekstem UTF-8");
  std::size_t header_bytes = 0;
  for (;;) {
    auto line = reader.read_line(ctx.limits.max_header_bytes - header_bytes + 1);
    if (!line) return line.take_error();
    if (!valid_utf8(*line)) return fail("nagłówek nie jest tekstem UTF-8");
    if (line->size() <= 2) break;  // the empty line, or the end of the input
    header_bytes += line->size();
    if (header_bytes > ctx.limits.max_header_bytes) return fail("nagłówki żądania są za długie");
  }
  if (!ctx.slots.answering(slot)) return fail("połączenie bez żądania zamknięte, by zrobić miejsce innym");
  const Peer peer{fd, ctx.limits.write_timeout};

  std::istringstream words(*request);
  std::string method, target;
  words >> method >> target;
  const ServedList& list = *ctx.list;
  if (target.size() < 2 + list.token.size() || target[0] != '/' ||
      target[1 + list.token.size()] != '/' ||
      !token_matches(std::string_view(target).substr(1, list.token.size()), list.token))
    return not_found(peer);
  const std::string route = target.substr(2 + list.token.size());

  if (method == "POST" && route == "finish") {
    Json reply = ctx.finish ? ctx.finish() : Json{{"current", nullptr}, {"position", 0.0}};
    auto written = write_http_response(peer, "200 OK", "application/json", reply.dump());
    if (written) ctx.stop->store(true);
    return written;
  }
  if (method == "GET" && route == "manifest")
    return write_http_response(peer, "200 OK", "application/json", manifest_json(list).dump());
  if (method == "GET" && route.starts_with("track/")) {
    auto index = plus_decimal(std::string_view(route).substr(6), UINT64_MAX);
    if (!index || *index >= list.tracks.size() || list.tracks[*index].youtube) return not_found(peer);
    return send_track(peer, list.tracks[*index]);
  }
  return not_found(peer);
}

// Half-closes and reads what the peer still sends (within bounds), so closing with unread bytes
// does not reset the connection before the peer has read the reply.
void drain(int fd, const ServerLimits& limits) {
  ::shutdown(fd, SHUT_WR);
  const auto until = std::chrono::steady_clock::now() + limits.drain_timeout;
  std::size_t total = 0;
  char buf[4096];
  while (total < limits.drain_bytes) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::string http_response_head(const std::string& status, const std::string& content_type,
                               std::uint64_t length) {
  return "HTTP/1.1 " + status + "\r\nContent-Type: " + content_type +
         "\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
}

Result<void> handle_handoff_request(const std::shared_ptr<ConnectionSlots::Slot>& slot, ServerContext& ctx) {
  const int fd = slot->fd;
  // The socket does not block: every wait is a poll with its own deadline, and a track's body is
  // handed to the socket in calls that return as soon as it is full.
  const int flags = ::fcntl(fd, F_GETFL);
  Result<void> result = flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 ? answer(*slot, ctx)
                                                                                   : Result<void>(os_error(errno));
  // The slot goes first: once it is gone nobody shuts this descriptor down, and only then may
  // its number be reused. It goes before the drain, too: a connection whose reply is written
  // holds no request any more, and the peer sees the end of the reply only after the slot is
  // free, so its next connection finds the place it left.
  ctx.slots.release(slot);
  if (result) drain(fd, ctx.limits);
  ::close(fd);
  return result;
}

}  // namespace nuvra
