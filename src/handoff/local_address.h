#pragma once
// The computer's address on the local network, as a phone on the same network would reach it: the
// source address the system picks for a datagram towards a few private and public addresses.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nuvra {

// "192.168.0.1:9", "10.0.0.1:9", "172.16.0.1:9", "8.8.8.8:9". Connecting a datagram socket sends
// nothing.
const std::vector<std::string>& default_address_probes();

// The first local IPv4 address (dotted decimal) that is neither 0.0.0.0 nor 127.x.x.x.
std::optional<std::string> local_network_address(const std::vector<std::string>& probes);

using LocalAddressProvider = std::function<std::optional<std::string>()>;

}  // namespace nuvra
