#include "platform/gtk/bridge_recorder.h"

#include <glib.h>

#include <cstdio>

#include <nlohmann/json.hpp>

namespace nuvra::platform::gtk {

#ifdef NUVRA_TEST_HOOKS
namespace {

// Opened once, on first use; written only from the main thread, where answers and events go out.
FILE* record_file() {
  static FILE* file = [] {
    const char* path = g_getenv("NUVRA_TEST_RECORD_BRIDGE");
    return path && *path ? std::fopen(path, "a") : nullptr;
  }();
  return file;
}

void write_line(nlohmann::json line) {
  FILE* file = record_file();
  if (!file) return;
  line["t"] = static_cast<double>(g_get_monotonic_time()) / 1e6;
  // Texts that are not UTF-8 are written with replacement characters rather than not at all.
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), file);
  std::fflush(file);
}

}  // namespace

bool recording() { return record_file() != nullptr; }

void record_call(const std::string& label, const std::string& body, const std::string& envelope) {
  if (record_file()) write_line({{"label", label}, {"call", body}, {"reply", envelope}});
}

void record_event(const std::string& label, const std::string& event, const std::string& payload,
                  const std::string& source) {
  if (record_file()) write_line({{"label", label}, {"event", event}, {"payload", payload}, {"source", source}});
}
#else
bool recording() { return false; }
void record_call(const std::string&, const std::string&, const std::string&) {}
void record_event(const std::string&, const std::string&, const std::string&, const std::string&) {}
#endif

}  // namespace nuvra::platform::gtk
