#pragma once
// A minimal HTTP/1.1 server for one fixed page on the loopback interface: the bridge pages of the
// web players are served by it, so that they run in an origin of their own (http://127.0.0.1:port)
// that no program command answers.
//
// Only a GET of "/" (any query) whose Host names the listener itself gets the page; other paths
// get 404 and other hosts 403, so a web site that rebinds a name to 127.0.0.1 reads nothing. Every
// wait and size is bounded: a client that sends nothing, or too much, holds one of a few
// connection threads only until its time-out or until a newer connection needs its place.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/result.h"

namespace nuvra::platform {

struct PageServerLimits {
  // The whole request head must have arrived this long after the accept.
  std::chrono::milliseconds request_timeout{std::chrono::seconds(5)};
  // The page must be taken by the client within this.
  std::chrono::milliseconds write_timeout{std::chrono::seconds(10)};
  std::size_t max_request_bytes = 8192;  // request line and headers together
  // Served at once. A connection beyond them takes the place of the oldest one that has not sent
  // its request yet; only when every one is answering is it closed at once.
  std::size_t max_connections = 8;
};

// A TCP listener bound to host:0 (the system picks the port). The error is the system's cause.
Result<int> bind_listener(const std::string& host);
// "host:port" of a bound listener, the host as dotted IPv4. The error is the system's cause.
Result<std::string> listener_address(int fd);

// The exact answer head of the page: 200, UTF-8 HTML, its length, the referrer policy, no store,
// then `extra` (whole header lines, each ended by CR LF) before "Connection: close".
std::string page_response_head(std::size_t length, const std::string& extra = {});

// The accept loop over `listener` (from bind_listener); never returns while the listener works.
// Each connection is served on a thread of its own, at most limits.max_connections at once.
// `extra_headers` go into the page's head as page_response_head says.
void serve_page(int listener, std::shared_ptr<const std::string> page, PageServerLimits limits = {},
                std::string extra_headers = {});

}  // namespace nuvra::platform
