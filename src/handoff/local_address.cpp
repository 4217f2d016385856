/*
 * Finds the IPv4 address this computer uses towards its network by connecting a datagram socket to
 * each probe in turn and reading back the source address. The first usable result ends the search;
 * probes that fail to parse, connect or give an address are passed over.
 */
#include "handoff/local_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nuvra {

const std::vector<std::string>& default_address_probes() {
  static const std::vector<std::string> probes = {"192.168.0.1:9", "10.0.0.1:9", "172.16.0.1:9",
                                                  "8.8.8.8:9"};
  return probes;
}

namespace {
std::optional<sockaddr_in> parse_probe(const std::string& probe) {
  auto colon = probe.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  if (inet_pton(AF_INET, probe.substr(0, colon).c_str(), &a.sin_addr) != 1) return std::nullopt;
  // atoi gives 0 for text without a leading number, which the range test rejects along with a
  // missing port.
  int port = std::atoi(probe.c_str() + colon + 1);
  if (port <= 0 || port > 65535) return std::nullopt;
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}
}  // namespace

std::optional<std::string> local_network_address(const std::vector<std::string>& probes) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  std::optional<std::string> found;
  for (const auto& probe : probes) {
    auto target = parse_probe(probe);
    if (!target) continue;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&*target), sizeof *target) != 0) continue;
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) continue;
    const uint32_t host = ntohl(local.sin_addr.s_addr);
    if (host == 0 || (host >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &local.sin_addr, text, sizeof text)) continue;
    found = text;
    break;
  }
  ::close(fd);
  return found;
}

}  // namespace nuvra
