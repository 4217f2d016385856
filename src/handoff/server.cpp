/*
 * Accepts handoff connections on a non-blocking listener. Each pass checks the stop flag and the
 * deadline, takes one connection, gets it a slot and hands it to a detached thread; with none
 * waiting it polls briefly. The function owns the listener and closes it on each way out, while
 * the threads' shared pointers keep the context and its slots alive after that.
 */
#include "handoff/server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/log.h"

namespace nuvra {
namespace {
constexpr const char* kLog = "nuvra_lib::handoff";

void warn(const std::string& what) { log::warn(kLog, "przeniesienie: " + what); }
}  // namespace

void serve_handoff(int listener, std::shared_ptr<ServerContext> ctx) {
  int flags = ::fcntl(listener, F_GETFL);
  if (flags < 0 || ::fcntl(listener, F_SETFL, flags | O_NONBLOCK) != 0) {
    warn(std::strerror(errno));
    ::close(listener);
    return;
  }
  // A steady clock, so a change of the system time neither shortens nor extends the offer.
  const auto deadline = std::chrono::steady_clock::now() + ctx->limits.deadline;
  for (;;) {
    if (ctx->stop->load()) break;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;

    int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) warn(std::strerror(errno));
      // Wait for the next connection, but no longer than the pause, so stop and deadline are seen.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
      // With 40 ms left and a pause of 100 ms the poll waits 40; a remainder under 1 ms rounds
      // down to 0 and is raised to 1.
      auto pause = std::min(ctx->limits.idle_pause, left);
      pollfd p{listener, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(std::max<long long>(pause.count(), 1)));
      continue;
    }
    auto slot = ctx->slots.admit(fd, ctx->limits.max_connections);
    if (!slot) {
      ::close(fd);  // every slot is answering a request: refused rather than queued without bound
      warn("za dużo połączeń naraz");
      continue;
    }
    try {
      std::thread([slot, ctx] {
        auto r = handle_handoff_request(slot, *ctx);
        if (!r) warn(r.error());
      }).detach();
    } catch (const std::system_error& e) {
      // No thread took over the descriptor, so the slot and both sockets are given up here.
      ctx->slots.release(slot);
      ::close(fd);
      ::close(listener);
      warn(e.what());
      return;
    }
  }
  log::info(kLog, "przeniesienie na telefon zakończone");
  ::close(listener);
}

}  // namespace nuvra
