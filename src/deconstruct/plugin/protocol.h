#pragma once
// The separation add-on's conversation: one request line on its standard input, event lines on
// its standard output.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/result.h"
#include "deconstruct/cache/analysis.h"

namespace nuvra::deconstruct {

namespace fs = std::filesystem;

struct InfoRequest {
  fs::path data_dir;
};
struct AnalyzeRequest {
  fs::path data_dir, cache_dir;
  std::string key;
  std::string source;  // the track's path as text
  fs::path input;
  std::uint32_t sample_rate = 0;
};
struct SplitRequest {
  fs::path cache_dir;
  std::string key, id;
};
struct MergeRequest {
  fs::path cache_dir;
  std::string key, id;
};
using PluginRequest = std::variant<InfoRequest, AnalyzeRequest, SplitRequest, MergeRequest>;

// Compact JSON, "op" first, no line end. Error: "path contains invalid UTF-8 characters" for a
// path that is not UTF-8 text.
Result<std::string> request_line(const PluginRequest& request);

struct Info {
  std::string engine;
  bool supported = false;
  std::uint64_t missing_bytes = 0;
  bool operator==(const Info&) const = default;
};
struct PhaseEvent {
  std::string phase;
  std::uint64_t done = 0, total = 0;
  bool operator==(const PhaseEvent&) const = default;
};
struct DoneEvent {
  Analysis analysis;
  bool operator==(const DoneEvent&) const = default;
};
struct ErrorEvent {
  std::string message;
  bool operator==(const ErrorEvent&) const = default;
};
using Event = std::variant<Info, PhaseEvent, DoneEvent, ErrorEvent>;

// One output line (without its line end) as an event; none when it is not one.
std::optional<Event> parse_event(std::string_view line);

}  // namespace nuvra::deconstruct
