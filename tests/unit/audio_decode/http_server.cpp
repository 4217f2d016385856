/*
 * Serves HTTP on the loopback address for tests, with answers that can be cut short, slowed down
 * or stalled. One thread accepts connections and gives each its own worker, which reads the
 * request head, records it, asks the handler for a response and sends that the way its fields say.
 * The lock guards the recorded requests and the list of workers, and also pairs with the condition
 * variable on which stalled workers wait. Destruction wakes and joins all threads.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

namespace nuvra::audio::testing {

namespace {
bool send_all(int fd, const char* data, size_t n) {
  while (n > 0) {
    // With MSG_NOSIGNAL a client that has hung up gives an error here instead of a SIGPIPE that
    // would end the test process. A send may take only part of the data, hence the loop.
    const ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}
}  // namespace

TestHttpServer::TestHttpServer(Handler handler) : handler_(std::move(handler)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the system picks a free one, which is read back below before the acceptor
  // starts.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 16) != 0)
    throw std::runtime_error("test server cannot listen");
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] {
    while (!stopping_) {
      pollfd p{listen_fd_, POLLIN, 0};
      // The 50 ms limit lets the loop look at stopping_ again when no client connects.
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard g(lock_);
      workers_.emplace_back([this, fd] { serve(fd); });
    }
  });
}

TestHttpServer::~TestHttpServer() {
  {
    std::lock_guard g(lock_);
    // Set under the lock so that a worker between testing the flag and going to sleep cannot miss
    // the wake-up.
    stopping_ = true;
  }
  stop_cv_.notify_all();
  // The acceptor goes first, because it could still add workers while they are being joined. The
  // lock is free by now, since workers need it to finish.
  acceptor_.join();
  for (auto& t : workers_) t.join();
  ::close(listen_fd_);
}

std::string TestHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HttpRequest> TestHttpServer::requests() const {
  std::lock_guard g(lock_);
  return requests_;
}

HttpResponse TestHttpServer::ranged(const HttpRequest& req, const std::string& body, bool accept_ranges) {
  HttpResponse r;
  size_t from = 0;
  // stoull stops at the dash, so only the start counts: "bytes=200-" on a body of 1,000 bytes
  // gives "bytes 200-999/1000" and 800 bytes.
  if (auto range = req.header("range"); range && range->starts_with("bytes=")) from = std::stoull(range->substr(6));
  // Without the test for an empty body, a plain request for one would get 416, since 0 >= 0.
  if (from >= body.size() && !body.empty()) {
    r.status = 416;
    return r;
  }
  if (req.header("range")) {
    r.status = 206;
    r.headers.push_back({"Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(body.size() - 1) +
                                              "/" + std::to_string(body.size())});
  }
  if (accept_ranges) r.headers.push_back({"Accept-Ranges", "bytes"});
  r.body = body.substr(from);
  return r;
}

void TestHttpServer::serve(int fd) {
  std::string head;
  char buf[4096];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) {
      if (stopping_) break;
      continue;
    }
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    head.append(buf, static_cast<size_t>(n));
  }
  HttpRequest req;
  size_t line_end = head.find("\r\n");
  if (line_end == std::string::npos) {
    ::close(fd);
    return;
  }
  const std::string first = head.substr(0, line_end);
  const size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
  if (sp1 != std::string::npos && sp2 > sp1) req.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
  for (size_t at = line_end + 2; at < head.size();) {
    const size_t end = head.find("\r\n", at);
    if (end == std::string::npos || end == at) break;
    const std::string line = head.substr(at, end - at);
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      // Lower-case names let a handler look up "range" however the client wrote it.
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      size_t v = colon + 1;
      while (v < line.size() && line[v] == ' ') ++v;
      req.headers[name] = line.substr(v);
    }
    at = end + 2;
  }
  size_t index;
  {
    std::lock_guard g(lock_);
    // Taken under the same lock as the push, so the index the handler gets is the request's place
    // in requests().
    index = requests_.size();
    requests_.push_back(req);
  }
  // Called without the lock, so a handler may call requests(), but handlers of parallel
  // connections can run at the same time.
  const HttpResponse r = handler_(req, index);
  auto hold = [&] {
    std::unique_lock g(lock_);
    // Keeps the connection open and silent until the server is destroyed.
    stop_cv_.wait(g, [&] { return stopping_.load(); });
  };
  if (r.stall_before_headers) {
    hold();
    ::close(fd);
    return;
  }
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nConnection: close\r\n";
  bool has_length = false;
  for (const auto& [k, v] : r.headers) {
    out += k + ": " + v + "\r\n";
    // A length given by the handler is sent as it is, even if it does not match the body. The name
    // is compared in exactly this spelling.
    if (k == "Content-Length") has_length = true;
  }
  if (!has_length) out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  out += "\r\n";
  // The announced length stays that of the whole body: with 1,000 bytes cut after 300 the client
  // is promised 1,000 and gets 300.
  const size_t n = r.cut_after ? std::min(*r.cut_after, r.body.size()) : r.body.size();
  if (r.trickle) {
    bool ok = send_all(fd, out.data(), out.size());
    for (size_t i = 0; ok && i < n; ++i) {
      ok = send_all(fd, r.body.data() + i, 1);
      std::unique_lock g(lock_);
      // Waiting on the condition variable instead of sleeping lets destruction end a slow transfer
      // at once.
      if (stop_cv_.wait_for(g, *r.trickle, [&] { return stopping_.load(); })) break;
    }
  } else if (send_all(fd, out.data(), out.size()) && send_all(fd, r.body.data(), n) && r.stall_after_cut) {
    hold();
  }
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

}  // namespace nuvra::audio::testing
