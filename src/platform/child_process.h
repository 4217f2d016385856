#pragma once
// Child processes with pipes: posix_spawn of a program (no shell, no arguments, the player's
// working directory and environment), its three standard streams on pipes made with
// pipe2(O_CLOEXEC) and no other descriptor of the player, each child in a process group of its
// own. Every child is reaped: by wait() or, at the latest, by the destructor, which ends a child
// still running before it reaps it; reaping ends whatever the child left in its group and
// whatever still holds its output pipes (a helper it started in a session of its own).
// end_child_processes() ends every child that is still running and those helpers too, so none
// outlives the player; the program calls it on its way out, on a quit and on a signal alike.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace nuvra::platform {

// One file descriptor, closed when dropped.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept;
  ~UniqueFd() { reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }
  void reset();

 private:
  int fd_ = -1;
};

// Writes all of `bytes` (retrying on EINTR and short writes). Error: strerror text. A closed
// reading end gives EPIPE, never a signal (SIGPIPE is ignored, see ignore_sigpipe).
Result<void> write_all(int fd, std::string_view bytes);

// How a child ended, in the words the program shows: "exit code: 3" or "signal: 9 (SIGKILL)".
struct ExitStatus {
  bool exited = true;  // false: ended by a signal
  int code = 0;        // the exit code, or the signal number
  std::string text() const;
};

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts `program`. Error: the operating system's text.
  static Result<ChildProcess> spawn(const std::string& program);

  ChildProcess(ChildProcess&& o) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // The pipes, taken once each by whoever owns that end from then on.
  UniqueFd take_stdin() { return std::move(in_); }
  UniqueFd take_stdout() { return std::move(out_); }
  UniqueFd take_stderr() { return std::move(err_); }

  // Sends a signal to the child's process group (the child and what it started); nothing once
  // the child has been reaped.
  void signal(int sig);
  // Waits for the child to end and reaps it. `until`: give up at that instant (none: no limit);
  // an empty optional then means "still running". Error: the operating system's text.
  std::optional<Result<ExitStatus>> wait(std::optional<Clock::time_point> until = std::nullopt);
  bool reaped() const { return reaped_; }
  // True once the child has ended (reaped or not); never waits.
  bool ended() const;

 private:
  ChildProcess() = default;
  pid_t pid_ = -1;
  // Ends the holders of the child's output pipes and lets go of its copies of them.
  void end_leftovers();

  bool reaped_ = true;
  UniqueFd in_, out_, err_;
  UniqueFd pidfd_;  // readable once the child has ended (absent on kernels without pidfd)
  std::uint64_t watch_ = 0;  // the entry of its pipes' copies; 0 once its leftovers are ended
};

// SIGPIPE ignored for the whole program: a write to a pipe whose reader is gone fails with EPIPE.
void ignore_sigpipe();

// SIGKILL to the process group of every child that has not been reaped yet, and to every other
// process that holds an output pipe of a child whose leftovers have not been ended yet.
void end_child_processes();

// SIGKILL to every other process that still holds either end of one of these pipes (given by a
// descriptor of ours): what a child started in a session of its own and left holding its output.
void end_pipe_holders(const std::vector<int>& pipes);

}  // namespace nuvra::platform
