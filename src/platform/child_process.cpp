#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

extern char** environ;

namespace nuvra::platform {

namespace {

// The children not reaped yet. A child leaves it only while the lock is held and right before it
// is reaped, so a signal sent under the lock never reaches a process that reused its number.
std::mutex& registry_mutex() {
  static std::mutex m;
  return m;
}
std::set<pid_t>& registry() {
  static std::set<pid_t> s;
  return s;
}

// Copies of the output pipes of every child whose leftovers have not been ended yet, by the
// child's watch number (under the registry's lock). A copy held open keeps the pipe's name from
// passing to a pipe made later, so a search by that name never finds a stranger.
std::map<std::uint64_t, std::vector<UniqueFd>>& watched() {
  static std::map<std::uint64_t, std::vector<UniqueFd>> m;
  return m;
}
std::uint64_t next_watch = 1;

std::vector<UniqueFd> watch_copies(std::initializer_list<int> fds) {
  std::vector<UniqueFd> out;
  for (int fd : fds)
    if (UniqueFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0)); copy) out.push_back(std::move(copy));
  return out;
}

std::string os_text(int e) { return std::strerror(e); }

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#endif
  return -1;
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    case SIGQUIT: return "SIGQUIT";
    case SIGILL: return "SIGILL";
    case SIGTRAP: return "SIGTRAP";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGKILL: return "SIGKILL";
    case SIGSEGV: return "SIGSEGV";
    case SIGPIPE: return "SIGPIPE";
    case SIGALRM: return "SIGALRM";
    case SIGTERM: return "SIGTERM";
    default: return nullptr;
  }
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
  if (this != &o) {
    reset();
    fd_ = o.release();
  }
  return *this;
}

void UniqueFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_text(errno));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

std::string ExitStatus::text() const {
  if (exited) return "exit code: " + std::to_string(code);
  std::string t = "signal: " + std::to_string(code);
  if (const char* name = signal_name(code)) t += std::string(" (") + name + ")";
  return t;
}

void ignore_sigpipe() {
  struct sigaction sa {};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGPIPE, &sa, nullptr);
}

Result<ChildProcess> ChildProcess::spawn(const std::string& program) {
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return fail(os_text(errno));
  UniqueFd in_r(in[0]), in_w(in[1]);
  if (::pipe2(out, O_CLOEXEC) != 0) return fail(os_text(errno));
  UniqueFd out_r(out[0]), out_w(out[1]);
  if (::pipe2(err, O_CLOEXEC) != 0) return fail(os_text(errno));
  UniqueFd err_r(err[0]), err_w(err[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_r.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, out_w.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, err_w.get(), 2);
  // Nothing of the player beyond the three pipes reaches the child, whether or not whoever
  // opened it asked for close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  // A group of its own (so the child and whatever it starts can be ended together), no blocked
  // signals, and the default action for every signal the player ignores (SIGPIPE above all:
  // ignored dispositions survive exec).
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigfillset(&defaults);
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  auto copies = watch_copies({out_r.get(), err_r.get()});
  pid_t pid = -1;
  std::uint64_t watch = 0;
  int rc;
  {
    std::lock_guard lock(registry_mutex());
    rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv, environ);
    if (rc == 0) {
      registry().insert(pid);
      watch = next_watch++;
      watched().emplace(watch, std::move(copies));
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return fail(os_text(rc));

  ChildProcess c;
  c.pid_ = pid;
  c.reaped_ = false;
  c.in_ = std::move(in_w);
  c.out_ = std::move(out_r);
  c.err_ = std::move(err_r);
  c.pidfd_ = UniqueFd(open_pidfd(pid));
  c.watch_ = watch;
  return c;
}

ChildProcess::ChildProcess(ChildProcess&& o) noexcept
    : pid_(o.pid_), reaped_(o.reaped_), in_(std::move(o.in_)), out_(std::move(o.out_)),
      err_(std::move(o.err_)), pidfd_(std::move(o.pidfd_)), watch_(o.watch_) {
  o.reaped_ = true;
  o.pid_ = -1;
  o.watch_ = 0;
}

ChildProcess::~ChildProcess() {
  if (reaped_) return;
  signal(SIGKILL);
  (void)wait();
}

void ChildProcess::signal(int sig) {
  std::lock_guard lock(registry_mutex());
  if (!reaped_ && registry().count(pid_)) ::kill(-pid_, sig);
}

std::optional<Result<ExitStatus>> ChildProcess::wait(std::optional<Clock::time_point> until) {
  if (reaped_) return Result<ExitStatus>(fail("brak procesu"));
  // First wait for the end without reaping (the number stays taken while it is a zombie).
  for (;;) {
    int timeout = -1;
    if (until) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count();
      timeout = left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1000 * 60 * 60));
    }
    if (pidfd_) {
      pollfd p{pidfd_.get(), POLLIN, 0};
      const int n = ::poll(&p, 1, timeout);
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) return std::nullopt;
      break;
    }
    // No pidfd: look, and look again a little later until the limit.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | (until ? WNOHANG : 0)) != 0) {
      if (errno == EINTR) continue;
      break;  // reaped below reports the error
    }
    if (info.si_pid == pid_) break;
    if (until && Clock::now() >= *until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  int status = 0;
  int reap_error = 0;
  pid_t got;
  {
    std::lock_guard lock(registry_mutex());
    // Whatever the child left in its group goes with it. The child is a zombie until the
    // waitpid below, so its number (the group's) cannot have been reused yet.
    ::kill(-pid_, SIGKILL);
    registry().erase(pid_);
    do {
      got = ::waitpid(pid_, &status, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) reap_error = errno;
    reaped_ = true;
  }
  end_leftovers();
  if (got < 0) return Result<ExitStatus>(fail(os_text(reap_error)));
  ExitStatus s;
  if (WIFEXITED(status)) {
    s.exited = true;
    s.code = WEXITSTATUS(status);
  } else {
    s.exited = false;
    s.code = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return Result<ExitStatus>(s);
}

void ChildProcess::end_leftovers() {
  if (watch_ == 0) return;
  std::vector<int> pipes;
  {
    std::lock_guard lock(registry_mutex());
    if (auto it = watched().find(watch_); it != watched().end())
      for (const auto& fd : it->second) pipes.push_back(fd.get());
  }
  // The copies stay open meanwhile: only this child takes its entry out.
  end_pipe_holders(pipes);
  std::lock_guard lock(registry_mutex());
  watched().erase(watch_);
  watch_ = 0;
}

bool ChildProcess::ended() const {
  if (reaped_) return true;
  if (pidfd_) {
    pollfd p{pidfd_.get(), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | WNOHANG) != 0) return false;
  return info.si_pid == pid_;
}

namespace {

// The pipe a descriptor names, as /proc writes its links ("pipe:[123]"); empty for anything else.
std::string pipe_name(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return {};
  return "pipe:[" + std::to_string(st.st_ino) + "]";
}

bool holds_pipe(pid_t pid, const std::vector<std::string>& names) {
  std::error_code ec;
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (std::filesystem::directory_iterator it(fds, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e;
    const auto target = std::filesystem::read_symlink(it->path(), e);
    if (e) continue;
    for (const auto& n : names)
      if (target.native() == n) return true;
  }
  return false;
}

}  // namespace

void end_pipe_holders(const std::vector<int>& pipes) {
  std::vector<std::string> names;
  for (int fd : pipes)
    if (auto n = pipe_name(fd); !n.empty()) names.push_back(std::move(n));
  if (names.empty()) return;
  const pid_t self = ::getpid();
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const auto name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (pid == self || !holds_pipe(pid, names)) continue;
    // Through a pidfd taken before the second look, so the signal cannot reach a process that
    // took the number over meanwhile.
    UniqueFd handle(open_pidfd(pid));
    if (!handle || !holds_pipe(pid, names)) continue;
#ifdef SYS_pidfd_send_signal
    (void)::syscall(SYS_pidfd_send_signal, handle.get(), SIGKILL, nullptr, 0);
#endif
  }
}

void end_child_processes() {
  std::lock_guard lock(registry_mutex());
  for (pid_t pid : registry()) ::kill(-pid, SIGKILL);
  // And what a child started in a session of its own: out of every group of ours, found only by
  // the pipes it took along. Also for a child already reaped whose leftovers are being ended.
  std::vector<int> pipes;
  for (const auto& [watch, fds] : watched())
    for (const auto& fd : fds) pipes.push_back(fd.get());
  end_pipe_holders(pipes);
}

}  // namespace nuvra::platform
