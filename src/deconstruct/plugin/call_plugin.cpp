#include "deconstruct/plugin/call_plugin.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/utf8.h"
#include "platform/log.h"
#include "platform/tasks.h"

namespace nuvra::deconstruct {

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Reads lines (LF-ended, a CR before the LF dropped, the last one may lack its LF) through an
// 8 KiB buffer. `tick` runs whenever no byte has come for a while, or at the instant it names.
class LineReader {
 public:
  enum class Got { Line, End, Error, TooLong };

  LineReader(int fd, std::size_t max_line) : fd_(fd), max_(max_line) {}

  // `wake`: the next instant at which the caller wants control back even without output.
  Got next(std::string& line, const std::function<std::optional<Clock::time_point>()>& wake) {
    for (;;) {
      if (scan(line)) return Got::Line;
      if (stopped_) eof_ = true;
      if (eof_) {
        if (pending_.empty()) return Got::End;
        line.swap(pending_);
        pending_.clear();
        strip_cr(line);
        return Got::Line;
      }
      if (pending_.size() > max_) return Got::TooLong;
      int timeout = -1;
      const auto at = wake();
      if (stopped_) continue;
      if (at) {
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*at - Clock::now()).count();
        timeout = ms < 0 ? 0 : static_cast<int>(std::min<long long>(ms, 60'000));
      }
      pollfd p{fd_, POLLIN, 0};
      const int n = ::poll(&p, 1, timeout);
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = std::strerror(errno);
        return Got::Error;
      }
      if (n == 0) continue;  // woken: the callback has done its part
      char buf[8192];
      const ssize_t got = ::read(fd_, buf, sizeof buf);
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        error_ = std::strerror(errno);
        return Got::Error;
      }
      if (got == 0) {
        eof_ = true;
        continue;
      }
      pending_.append(buf, static_cast<std::size_t>(got));
    }
  }
  const std::string& error() const { return error_; }
  // Drops what has been read of the current line (for a reader that cuts long lines).
  void drop_pending() {
    pending_.clear();
    scanned_ = 0;
  }
  std::size_t pending() const { return pending_.size(); }
  // Reads no more: what has come so far is handed out, then the end.
  void stop() { stopped_ = true; }

 private:
  static void strip_cr(std::string& l) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
  }
  bool scan(std::string& line) {
    const auto lf = pending_.find('\n', scanned_);
    if (lf == std::string::npos) {
      scanned_ = pending_.size();
      return false;
    }
    if (lf > max_) return false;  // reported as too long by next()
    line.assign(pending_, 0, lf);
    pending_.erase(0, lf + 1);
    scanned_ = 0;
    strip_cr(line);
    return true;
  }

  int fd_;
  std::size_t max_;
  std::string pending_;
  std::size_t scanned_ = 0;
  bool eof_ = false;
  bool stopped_ = false;
  std::string error_;
};

// Ends a child that was asked to stop (or whose time is up) step by step: SIGTERM once the grace
// period has passed, SIGKILL after another.
class Escalation {
 public:
  Escalation(platform::ChildProcess& child, const std::shared_ptr<CancelSlot>& slot, const CallLimits& limits)
      : child_(child), slot_(slot), limits_(limits) {}

  // Sends what is due; answers the next instant at which something will be due.
  std::optional<Clock::time_point> tick() {
    auto start = since();
    if (!start) return limits_.end_at ? limits_.end_at : std::optional<Clock::time_point>(Clock::now() + std::chrono::milliseconds(200));
    const auto now = Clock::now();
    const auto term_at = *start + limits_.grace;
    const auto kill_at = term_at + limits_.grace;
    if (now >= term_at && !termed_) {
      ended_by_deadline_ = ended_by_deadline_ || deadline_passed();
      child_.signal(SIGTERM);
      termed_ = true;
    }
    if (now >= kill_at && !killed_) {
      ended_by_deadline_ = ended_by_deadline_ || deadline_passed();
      child_.signal(SIGKILL);
      killed_ = true;
    }
    if (killed_) return std::nullopt;
    return termed_ ? kill_at : term_at;
  }

  // True once a signal went to the child because its end instant had passed: whatever the child
  // then did, it did not answer in time.
  bool ended_by_deadline() const { return ended_by_deadline_; }
  bool signalled() const { return termed_ || killed_; }

 private:
  bool deadline_passed() const { return limits_.end_at && Clock::now() >= *limits_.end_at; }

  // From when the child has to go: the cancel, or the end instant that has passed.
  std::optional<Clock::time_point> since() const {
    std::optional<Clock::time_point> at;
    if (slot_) {
      const auto ns = slot_->cancelled_at.load();
      if (ns != 0) at = Clock::time_point(std::chrono::nanoseconds(ns));
    }
    if (limits_.end_at && Clock::now() >= *limits_.end_at) {
      const auto from_end = *limits_.end_at - limits_.grace;  // the end instant means "end now"
      if (!at || from_end < *at) at = from_end;
    }
    return at;
  }

  platform::ChildProcess& child_;
  std::shared_ptr<CancelSlot> slot_;
  CallLimits limits_;
  bool termed_ = false, killed_ = false, ended_by_deadline_ = false;
};

// The level of an error-output line and the text to log.
std::pair<log::Level, std::string> stderr_record(std::string_view line) {
  const auto space = line.find(' ');
  if (space != std::string_view::npos) {
    const auto word = line.substr(0, space);
    const std::string rest = "dodatek: " + std::string(line.substr(space + 1));
    if (word == "ERROR") return {log::Level::Error, rest};
    if (word == "WARN") return {log::Level::Warn, rest};
    if (word == "INFO") return {log::Level::Info, rest};
  }
  return {log::Level::Debug, "dodatek: " + std::string(line)};
}

// What one conversation may put into the log: the log rotates at 40,000 bytes, so an add-on that
// floods its error output must not push the player's own lines out of it.
constexpr std::size_t kStderrLogLines = 40;
constexpr std::size_t kStderrLogBytes = 8 * 1024;
constexpr std::size_t kStderrLogLineBytes = 1024;

}  // namespace

void cancel_plugin_call(CancelSlot& slot) {
  std::int64_t expected = 0;
  slot.cancelled_at.compare_exchange_strong(expected, now_ns());
  slot.cancel();
  std::lock_guard lock(slot.mutex);
  if (slot.input) (void)platform::write_all(slot.input.get(), "cancel\n");
}

void drain_plugin_stderr(platform::UniqueFd pipe) {
  // Lines are cut at 64 KiB: a child that writes without line ends cannot fill the memory.
  constexpr std::size_t kMaxLogLine = 64 * 1024;
  LineReader reader(pipe.get(), kMaxLogLine);
  std::string line;
  std::size_t lines = 0, bytes = 0, skipped = 0;
  auto keep = [&](std::string_view text) {
    auto [level, message] = stderr_record(text);
    if (level < log::filter()) return;  // would not be written anyway
    if (message.size() > kStderrLogLineBytes) {
      std::size_t cut = kStderrLogLineBytes;
      while (cut > 0 && (static_cast<unsigned char>(message[cut]) & 0xC0) == 0x80) --cut;  // whole characters
      message.resize(cut);
      message += "…";
    }
    if (lines >= kStderrLogLines || bytes + message.size() > kStderrLogBytes) {
      ++skipped;
      return;
    }
    ++lines;
    bytes += message.size();
    log::write(level, kLog, message);
  };
  for (;;) {
    const auto got = reader.next(line, [] { return std::optional<Clock::time_point>(); });
    if (got == LineReader::Got::Line) {
      keep(lossy_utf8(line));
    } else if (got == LineReader::Got::TooLong) {
      reader.drop_pending();  // the rest of that line is logged as a line of its own
    } else {
      break;  // the end of the pipe, or a read error: quietly
    }
  }
  if (skipped > 0)
    log::warn(kLog, "dodatek: pominięto " + std::to_string(skipped) + " dalszych wierszy wyjścia błędów");
}

Result<Event> call_plugin(const std::filesystem::path& executable, const PluginRequest& request,
                          const std::shared_ptr<CancelSlot>& cancel, const Progress& progress,
                          const CallLimits& limits) {
  // Written first, so a request that cannot be written starts nothing.
  auto text = request_line(request);
  if (!text) return text.take_error();

  auto spawned = platform::ChildProcess::spawn(executable.string());
  if (!spawned) return fail("nie mogę uruchomić dodatku: " + spawned.error());
  platform::ChildProcess child = std::move(*spawned);

  if (auto err = child.take_stderr()) {
    auto fd = std::make_shared<platform::UniqueFd>(std::move(err));
    // Without a thread of its own the pipe is closed: the add-on then gets EPIPE on its errors.
    (void)tasks::spawn_thread("nuvra-plugin-stderr", [fd] { drain_plugin_stderr(std::move(*fd)); });
  }

  platform::UniqueFd input = child.take_stdin();
  if (!input) return fail("dodatek nie przyjmuje poleceń");
  if (auto w = platform::write_all(input.get(), *text); !w)
    return fail("dodatek nie przyjął polecenia: " + w.error());
  if (auto w = platform::write_all(input.get(), "\n"); !w)
    return fail("dodatek nie przyjął polecenia: " + w.error());

  if (cancel) {
    {
      std::lock_guard lock(cancel->mutex);
      cancel->input = std::move(input);
    }
    if (cancel->is_cancelled()) cancel_plugin_call(*cancel);
  }
  // Takes the pipe back out of the slot (or drops the call's own) once the output has ended.
  auto close_input = [&] {
    if (cancel) {
      std::lock_guard lock(cancel->mutex);
      cancel->input.reset();
    }
    input.reset();
  };

  platform::UniqueFd output = child.take_stdout();
  if (!output) {
    close_input();
    return fail("dodatek nie odpowiada");
  }

  // A broken conversation: the child goes at once, and with its reaping what it left.
  auto end_now = [&] {
    child.signal(SIGKILL);
    (void)child.wait();
  };

  Escalation escalation(child, cancel, limits);
  LineReader reader(output.get(), kMaxEventLine);
  std::optional<Clock::time_point> ended_at;
  // Escalates, and ends the reading a short drain after the child has ended, whoever else holds
  // the pipe; until then looks for the child's end at least every 100 ms.
  auto wake = [&]() -> std::optional<Clock::time_point> {
    auto next = escalation.tick();
    const auto now = Clock::now();
    if (!ended_at && child.ended()) ended_at = now;
    const auto due = ended_at ? *ended_at + limits.drain : now + std::chrono::milliseconds(100);
    if (ended_at && now >= due) reader.stop();
    return next && *next < due ? *next : due;
  };
  std::optional<Result<Event>> kept;
  std::string line;
  for (;;) {
    const auto got = reader.next(line, wake);
    if (got == LineReader::Got::End) break;
    if (got != LineReader::Got::Line) {
      close_input();
      end_now();
      return fail("zerwana rozmowa z dodatkiem: " +
                  (got == LineReader::Got::TooLong ? std::string("wiersz odpowiedzi dłuższy niż 16 MiB")
                                                   : reader.error()));
    }
    if (!valid_utf8(line)) {
      close_input();
      end_now();
      return fail("zerwana rozmowa z dodatkiem: odpowiedź nie jest poprawnym tekstem UTF-8");
    }
    auto event = parse_event(line);
    if (!event) {
      log::warn(kLog, "dodatek: niezrozumiała odpowiedź: " + line);
      continue;
    }
    if (auto* p = std::get_if<PhaseEvent>(&*event)) {
      if (progress) progress(p->phase, p->done, p->total);
      continue;
    }
    if (auto* e = std::get_if<ErrorEvent>(&*event))
      kept = Result<Event>(fail(e->message));
    else
      kept = Result<Event>(std::move(*event));
  }
  output.reset();
  close_input();

  std::optional<Result<platform::ExitStatus>> status;
  while (!(status = child.wait(escalation.tick()))) {
  }
  if (!*status) return status->take_error();
  if (!kept && escalation.ended_by_deadline()) return fail(kNoAnswerInTime);
  if (!kept && cancel && cancel->is_cancelled()) {
    // The user asked it to stop: no fault of the installation.
    if (escalation.signalled())
      return fail("analiza anulowana: dodatek nie przerwał pracy sam, więc odtwarzacz go zakończył (" +
                  (*status)->text() + ")");
    return fail("analiza anulowana: dodatek zakończył się bez odpowiedzi (" + (*status)->text() + ")");
  }
  if (!kept)
    return fail("dodatek zakończył się bez odpowiedzi (" + (*status)->text() +
                ") — spróbuj zainstalować go ponownie");
  return std::move(*kept);
}

void probe_plugin_thread(std::filesystem::path executable, std::filesystem::path data_dir,
                         std::shared_ptr<std::promise<Result<Event>>> reply, CallLimits limits,
                         std::shared_ptr<void> hold) {
  auto r = call_plugin(executable, InfoRequest{std::move(data_dir)}, nullptr,
                       [](std::string, std::uint64_t, std::uint64_t) {}, limits);
  hold.reset();  // the child is reaped: the add-on's program no longer runs
  try {
    reply->set_value(std::move(r));
  } catch (const std::future_error&) {
  }
}

}  // namespace nuvra::deconstruct
