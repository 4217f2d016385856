#pragma once
// An App over the fake framework with Settings registered, a counter of save requests, and the
// roaming folder pointed at a fresh temporary folder.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "app/core/app.h"
#include "app/core/command.h"
#include "platform/fake/fake_framework.h"
#include "settings/commands.h"
#include "settings/settings.h"

namespace nuvra::testing {

class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() : app(fw) {
    char tmpl[] = "/tmp/nuvra-settings-XXXXXX";
    dir = ::mkdtemp(tmpl);
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    settings = std::make_shared<Settings>();
    app.manage(settings);
    app.provide(SaveRequests{[this] { ++saves; }});
    register_settings_commands(table);
  }
  ~SettingsTest() override { std::filesystem::remove_all(dir); }

  Answer call(const std::string& name, Json args = Json::object()) {
    const Handler* h = table.find(name);
    EXPECT_NE(h, nullptr) << name;
    if (!h) return Answer::failure("no handler");
    Call c(app, name, "main", std::move(args));
    return (*h)(c);
  }
  std::string app_dir() const { return (dir / "app.nuvra.player").string(); }

  platform::FakeFramework fw;
  App app;
  std::shared_ptr<Settings> settings;
  CommandTable table;
  int saves = 0;
  std::filesystem::path dir;
};

}  // namespace nuvra::testing
