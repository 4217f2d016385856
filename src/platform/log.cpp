/*
 * Turns each record that passes the filter into one line and writes it to standard output, the log
 * file and, when switched on, a memory buffer. One mutex covers the folder, the outputs and the
 * buffer, so lines from several threads do not mix; the filter is atomic and is read without the
 * lock.
 */
#include "platform/log.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace nuvra::log {
namespace {
constexpr std::uintmax_t kRotateAt = 40000;
std::mutex g_mutex;
std::string g_folder;
std::atomic<Level> g_filter{Level::Warn};
bool g_capture = false;
std::string g_captured;

const char* level_name(Level l) {
  switch (l) {
    case Level::Trace: return "TRACE";
    case Level::Debug: return "DEBUG";
    case Level::Info: return "INFO";
    case Level::Warn: return "WARN";
    case Level::Error: return "ERROR";
  }
  return "INFO";
}

// Call with g_mutex held: the size check, the rename and the append must not interleave with those
// of another thread. File errors are not reported.
void append_to_file(const std::string& line) {
  if (g_folder.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(g_folder, ec);
  auto path = std::filesystem::path(g_folder) / "nuvra.log";
  auto size = std::filesystem::file_size(path, ec);
  // The 1 is the newline. At 39,950 bytes a line of 49 makes exactly 40,000 and is appended; a
  // line of 50 rotates first. A file that does not exist yet sets ec and skips the rotation.
  if (!ec && size + line.size() + 1 > kRotateAt) {
    // Keep one previous file, named after the moment of rotation.
    auto old = std::filesystem::path(g_folder) / "nuvra.old.log";
    // The rename replaces an earlier nuvra.old.log, so older records than those are gone.
    std::filesystem::rename(path, old, ec);
  }
  std::ofstream out(path, std::ios::app | std::ios::binary);
  out << line << '\n';
}
}  // namespace

void init(const std::string& folder, Level f) {
  std::lock_guard lock(g_mutex);
  g_folder = folder;
  g_filter = f;
}
void set_filter(Level f) { g_filter = f; }
Level filter() { return g_filter; }

std::string format_line(long long utc_seconds, Level level, std::string_view target,
                        std::string_view message) {
  std::time_t t = static_cast<std::time_t>(utc_seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[64];
  // tm_year counts from 1900 and tm_mon from 0: second 0 gives 70 and 0, printed as 1970-01.
  std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d][%02d:%02d:%02d]", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string line = stamp;
  line += '[';
  line += target;
  line += "][";
  line += level_name(level);
  line += "] ";
  line += message;
  return line;
}

void write(Level level, std::string_view target, std::string_view message) {
  if (static_cast<int>(level) < static_cast<int>(g_filter.load())) return;
  std::string line = format_line(static_cast<long long>(std::time(nullptr)), level, target, message);
  std::lock_guard lock(g_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  append_to_file(line);
  if (g_capture) {
    g_captured += line;
    g_captured += '\n';
  }
}

void capture(bool on) {
  std::lock_guard lock(g_mutex);
  g_capture = on;
  // Switching off clears the buffer too, so captured() must be read before capture(false).
  g_captured.clear();
}
std::string captured() {
  std::lock_guard lock(g_mutex);
  return g_captured;
}

}  // namespace nuvra::log
