#pragma once
// The requests of the deconstruct command, and the two entry points other features call.
#include <optional>
#include <string>

#include "common/json.h"
#include "common/result.h"

namespace nuvra {
class App;
}

namespace nuvra::deconstruct {

struct Request {
  std::string op;
  bool on = false;
  std::string id;
  std::optional<float> level;
  std::optional<bool> muted, solo;
  bool all = false;
};

// Error: the reader's reason (an unknown op, a missing field, a wrong type).
Result<Request> parse_request(const Json& v);
// "status", "uninstall", "clear_cache" and "purge_data" answer with the folder sizes.
bool answers_with_sizes(const Request& r);

// Handles one request under the request mutex. Error: the op's failure text.
Result<void> handle_request(App& app, const Request& r);

// After every successful track load: waits for a running request, forgets the previous mix and,
// with automatic use on, plays the cached stems of the loaded track.
void track_loaded(App& app, const std::string& path);

// After the add-on was installed: shows the window and tells the windows.
void deconstruct_installed(App& app);

}  // namespace nuvra::deconstruct
