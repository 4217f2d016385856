#include "windows/commands.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "settings/hung_visuals.h"

#include "window_fixture.h"

namespace nuvra {
namespace {

class WindowCommands : public testing::WindowsTest {
 protected:
  WindowCommands() { register_windows_commands(table); }
  Answer run(const std::string& name, Json args = Json::object()) {
    const Handler* h = table.find(name);
    if (!h) return Answer::failure("no handler");
    Call call(app, name, "main", std::move(args));
    return (*h)(call);
  }
  CommandTable table;
};

TEST_F(WindowCommands, AllNamesAreCommandsOfTheDispatcher) { EXPECT_TRUE(table.problems().empty()); }

TEST_F(WindowCommands, AnswersAsThePagesReadThem) {
  EXPECT_EQ(run("eq_toggle").value, Json(true));
  EXPECT_EQ(run("eq_visible").value, Json(true));
  EXPECT_EQ(run("cassette_visible").value, Json(false));
  EXPECT_EQ(run("options_show", {{"tab", "visuals"}}).value, Json());
  EXPECT_EQ(run("options_tab").value, Json("visuals"));
  EXPECT_EQ(run("options_tab").value, Json());
  EXPECT_EQ(run("window_ready", {{"label", "tube"}}).value, Json());
  EXPECT_TRUE(dock->is_ready("tube"));
}

TEST_F(WindowCommands, ScreenBlockedListsTheHungKinds) {
  char dir[] = "/tmp/nuvra-windows-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  setenv("XDG_DATA_HOME", dir, 1);
  EXPECT_EQ(run("screen_blocked").value, Json::array());  // no file yet
  record_hung_visual("plasma");
  EXPECT_EQ(run("screen_blocked").value, Json::array({"plasma"}));
  std::filesystem::remove_all(dir);
}

TEST_F(WindowCommands, MalformedArgumentsAreTheOnlyErrors) {
  EXPECT_FALSE(run("window_ready", {{"label", 5}}).ok);
  EXPECT_FALSE(run("window_drag_started").ok);
  EXPECT_FALSE(run("options_show", {{"tab", true}}).ok);
  EXPECT_FALSE(fw.window("options"));
  EXPECT_TRUE(run("options_show", {{"tab", nullptr}}).ok);
}

}  // namespace
}  // namespace nuvra
