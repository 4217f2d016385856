#pragma once
// The logger: one line per record, "[2026-12-15][22:48:48][nuvra_lib::state][WARN] message", to
// standard output and to a file in the log folder that rotates at 40,000 bytes. Records below the
// filter level are dropped (the program runs with the warning filter; tests may lower it).
#include <string>
#include <string_view>

namespace nuvra::log {

enum class Level { Trace = 1, Debug = 2, Info = 3, Warn = 4, Error = 5 };

// Log folder and filter; without init the records go to standard output only.
void init(const std::string& folder, Level filter);
void set_filter(Level filter);
Level filter();

void write(Level level, std::string_view target, std::string_view message);

inline void info(std::string_view target, std::string_view m) { write(Level::Info, target, m); }
inline void warn(std::string_view target, std::string_view m) { write(Level::Warn, target, m); }
inline void error(std::string_view target, std::string_view m) { write(Level::Error, target, m); }
inline void debug(std::string_view target, std::string_view m) { write(Level::Debug, target, m); }

// The formatted line without the newline, for tests. `utc_seconds` since the epoch.
std::string format_line(long long utc_seconds, Level level, std::string_view target,
                        std::string_view message);

// Records kept in memory for tests (off unless enabled).
void capture(bool on);
std::string captured();

}  // namespace nuvra::log
