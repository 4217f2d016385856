// One handoff connection: read the request line and the headers within their bounds, answer, then
// half-close and drain what the peer still sends so the reply is not lost to a reset.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <vector>

#include "handoff/server.h"
#include "handoff/token.h"
#include "tags/files/text.h"

namespace nuvra {
namespace {

Error os_error(int err) { return fail(std::strerror(err)); }

timeval to_timeval(std::chrono::milliseconds ms) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
  return tv;
}

// Buffered line reads from the socket, 8 KiB at a time.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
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
      ssize_t n = ::recv(fd_, buf_, sizeof buf_, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return fail("przekroczony czas oczekiwania na żądanie");
        return os_error(errno);
      }
      if (n == 0) return line;
      pos_ = 0;
      len_ = static_cast<std::size_t>(n);
    }
  }

 private:
  int fd_;
  char buf_[8192];
  std::size_t pos_ = 0, len_ = 0;
};

Result<void> send_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return fail("przekroczony czas wysyłania");
      return os_error(errno);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

Result<void> write_http_response(int fd, const std::string& status, const std::string& type,
                                 const std::string& body) {
  std::string out = http_response_head(status, type, body.size()) + body;
  return send_all(fd, out.data(), out.size());
}

Result<void> not_found(int fd) { return write_http_response(fd, "404 Not Found", "text/plain", ""); }

Result<void> send_track(int fd, const HandoffTrack& track) {
  int file = ::open(track.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return os_error(errno);
  struct stat st {};
  if (::fstat(file, &st) != 0) {
    int err = errno;
    ::close(file);
    return os_error(err);
  }
  const auto length = static_cast<std::uint64_t>(st.st_size);
  std::string head = http_response_head("200 OK", "application/octet-stream", length);
  auto sent = send_all(fd, head.data(), head.size());
  std::uint64_t left = length;
  char buf[8192];
  while (sent && left > 0) {
    ssize_t n = ::read(file, buf, left < sizeof buf ? static_cast<std::size_t>(left) : sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      sent = os_error(errno);
      break;
    }
    if (n == 0) break;  // the file shrank meanwhile
    sent = send_all(fd, buf, static_cast<std::size_t>(n));
    left -= static_cast<std::uint64_t>(n);
  }
  ::close(file);
  return sent;
}

Result<void> answer(int fd, ServerContext& ctx) {
  LineReader reader(fd);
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

  std::istringstream words(*request);
  std::string method, target;
  words >> method >> target;
  const ServedList& list = *ctx.list;
  if (target.size() < 2 + list.token.size() || target[0] != '/' ||
      target[1 + list.token.size()] != '/' ||
      !token_matches(std::string_view(target).substr(1, list.token.size()), list.token))
    return not_found(fd);
  const std::string route = target.substr(2 + list.token.size());

  if (method == "POST" && route == "finish") {
    Json reply = ctx.finish ? ctx.finish() : Json{{"current", nullptr}, {"position", 0.0}};
    auto written = write_http_response(fd, "200 OK", "application/json", reply.dump());
    if (written) ctx.stop->store(true);
    return written;
  }
  if (method == "GET" && route == "manifest")
    return write_http_response(fd, "200 OK", "application/json", manifest_json(list).dump());
  if (method == "GET" && route.starts_with("track/")) {
    auto index = plus_decimal(std::string_view(route).substr(6), UINT64_MAX);
    if (!index || *index >= list.tracks.size() || list.tracks[*index].youtube) return not_found(fd);
    return send_track(fd, list.tracks[*index]);
  }
  return not_found(fd);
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

Result<void> handle_handoff_request(int fd, ServerContext& ctx) {
  int flags = ::fcntl(fd, F_GETFL);
  timeval rt = to_timeval(ctx.limits.read_timeout), wt = to_timeval(ctx.limits.write_timeout);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &rt, sizeof rt) != 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wt, sizeof wt) != 0) {
    int err = errno;
    ::close(fd);
    return os_error(err);
  }
  auto result = answer(fd, ctx);
  if (result) drain(fd, ctx.limits);
  ::close(fd);
  return result;
}

}  // namespace nuvra
