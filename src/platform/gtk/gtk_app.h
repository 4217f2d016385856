#pragma once
// The process-level part of the framework: one instance per user (GtkApplication over the session
// bus), the event loop, and the second launch's command line handed to the first.
#include <functional>
#include <string>
#include <vector>

#include "platform/gtk/gtk_framework.h"

namespace nuvra::platform {

struct GtkAppHooks {
  // Runs in the first instance before the loop (objects, context); a message means a fatal
  // start-up failure: it goes to standard error and the process ends with 101.
  std::function<std::optional<std::string>(GtkFramework&)> before_loop;
  // The command line of the first launch (first = true) and of every later launch.
  std::function<void(GtkFramework&, const std::vector<std::string>& argv, const std::string& cwd, bool first)>
      on_command_line;
  // The loop is about to end (exit request or quit).
  std::function<void(GtkFramework&)> on_exit_request;
  // The loop has ended (after on_exit_request) and the framework still stands; gets the exit code.
  // It may end the process itself.
  std::function<void(GtkFramework&, int code)> after_loop;
};

// Runs the application. A second launch hands its command line over and returns 0.
int run_gtk_app(int argc, char** argv, const std::string& app_id, PageSource pages, OperationGate gate,
                const std::string& version, GtkAppHooks hooks);

// Test builds: answers the end-to-end driver on the Unix socket named by NUVRA_TEST_DRIVER.
void start_test_driver(GtkFramework& fw);

}  // namespace nuvra::platform
