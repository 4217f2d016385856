#pragma once
// The harness with Settings registered and its commands, a counter of save requests, and the
// roaming folder pointed at a fresh temporary folder.
#include <memory>

#include "app_harness.h"
#include "settings/commands.h"
#include "settings/settings.h"

namespace nuvra::testing {

class SettingsTest : public AppHarness<> {
 protected:
  SettingsTest() {
    use_temp_folder(/*roaming=*/true);
    settings = std::make_shared<Settings>();
    app.manage(settings);
    app.provide(SaveRequests{[this] { ++saves; }});
    register_settings_commands(table);
  }

  std::shared_ptr<Settings> settings;
  int saves = 0;
};

}  // namespace nuvra::testing
