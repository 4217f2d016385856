#pragma once
// Links of the program's scheme and the command line of a second launch.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/app.h"

namespace nuvra {

// The ports of the installers that take the links, provided by the add-ons and the skins. Each
// starts its own thread and returns at once. Without a provider the links are logged and dropped.
struct PluginLinks {
  std::function<void(App&, std::vector<std::string>)> spawn_installer = {};
};
struct SkinLinks {
  std::function<void(App&, std::vector<std::string>)> spawn_installer = {};
};

// The normalised text of a URL (scheme in lower case), or none when the text is not a URL.
std::optional<std::string> link_text(const std::string& url);

// A link of our scheme among launch arguments: exactly one argument after the program path.
std::optional<std::string> launch_link(const std::vector<std::string>& argv);

std::vector<std::string> files_from_arguments(const std::vector<std::string>& argv, const std::string& cwd);

void dispatch_deep_links(App& app, const std::vector<std::string>& links);

// Listener of "deep-link://new-url": a JSON array of URLs; anything else is ignored silently.
void on_deep_link_event(App& app, const std::string& payload_json);

// The port of the queue that takes files, provided by the playlist feature (add_paths).
struct PathAdding {
  std::function<void(App&, std::vector<std::string>)> add = [](App&, std::vector<std::string>) {};
};

void on_second_launch(App& app, const std::vector<std::string>& argv, const std::string& cwd);

}  // namespace nuvra
