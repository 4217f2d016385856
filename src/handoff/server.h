#pragma once
// The handoff's HTTP/1.1 server: one request per connection, under "/<token>/": GET manifest,
// GET track/<index>, POST finish; 404 for everything else. Every wait and size is bounded, so a
// peer on the network cannot hold the server or its memory.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "common/json.h"
#include "common/result.h"
#include "handoff/served_list.h"
#include "platform/connection_slots.h"

namespace nuvra {

struct ServerLimits {
  std::chrono::milliseconds deadline{std::chrono::seconds(900)};  // from the server's start
  std::chrono::milliseconds idle_pause{100};     // longest wait for a connection between checks
  // The whole request (its line and headers) must have arrived this long after the accept: a peer
  // that sends a byte now and then cannot keep its connection for ever.
  std::chrono::milliseconds request_deadline{std::chrono::seconds(10)};
  // The peer must take what it is sent: a head or a reply body within this, and of a track some
  // bytes within this each time the socket is full; else the connection ends.
  std::chrono::milliseconds write_timeout{std::chrono::seconds(30)};
  // After the reply: how long unread request bytes (a body) are drained before closing, so the
  // peer's system does not reset the connection and throw away the reply.
  std::chrono::milliseconds drain_timeout{std::chrono::seconds(2)};
  std::size_t drain_bytes = 1 << 20;
  std::size_t max_request_line = 8192;   // bytes, line end included
  std::size_t max_header_bytes = 16384;  // all header lines together
  // Served at once. When all are taken, a new connection takes the place of the oldest one that
  // has not sent its whole request yet; only when every one is answering is it closed at once.
  std::size_t max_connections = 16;
};

using platform::ConnectionSlots;

struct ServerContext {
  std::shared_ptr<const ServedList> list;
  std::shared_ptr<std::atomic<bool>> stop;
  // The finish reply ({"current", "position"}); it also tells the windows.
  std::function<Json()> finish;
  ServerLimits limits;
  ConnectionSlots slots;
};

// "HTTP/1.1 {status}\r\nContent-Type: {type}\r\nContent-Length: {n}\r\nConnection: close\r\n\r\n".
std::string http_response_head(const std::string& status, const std::string& content_type,
                               std::uint64_t length);

// Serves one accepted connection (socket `fd` in `slot`, closed here). The error that ended it.
Result<void> handle_handoff_request(const std::shared_ptr<ConnectionSlots::Slot>& slot, ServerContext& ctx);

// The accept loop: runs until the stop flag is set or the deadline passes, then closes the
// listener. Connections are served on threads of their own, which may outlive it.
void serve_handoff(int listener, std::shared_ptr<ServerContext> ctx);

}  // namespace nuvra
