#pragma once
// A raw TCP client for the page server tests: sends bytes as they stand and reads the whole answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

namespace nuvra::testing {

inline int connect_to(const std::string& host, int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, host.c_str(), &a.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Everything the server sends until it closes, or nothing when it has not closed within a minute.
inline std::optional<std::string> read_to_end(int fd) {
  std::string out;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buf[4096];
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) continue;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n == 0) return out;
    if (n < 0) return out.empty() ? std::optional<std::string>(std::string()) : out;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

inline std::string http_exchange(int port, const std::string& request) {
  const int fd = connect_to("127.0.0.1", port);
  if (fd < 0) return "<no connection>";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  auto answer = read_to_end(fd);
  ::close(fd);
  return answer ? *answer : "<no end>";
}

}  // namespace nuvra::testing
