/*
 * Calls the window commands through their table, as a page would, and checks the JSON answers, the
 * refused arguments and the errors passed on from the system. run looks up the handler by name and
 * calls it as the window "main". The fake framework records opened addresses and revealed files
 * and can be told to fail launches, so nothing is really opened. Arguments are checked before the
 * command acts, which several tests prove by looking for side effects after a refusal.
 */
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
    // An unregistered name becomes an ordinary failed answer, so a test reports it instead of
    // crashing.
    if (!h) return Answer::failure("no handler");
    Call call(app, name, "main", std::move(args));
    return (*h)(call);
  }
  CommandTable table;
};

TEST_F(WindowCommands, AllNamesAreCommandsOfTheDispatcher) { EXPECT_TRUE(table.problems().empty()); }

TEST_F(WindowCommands, AnswersAsThePagesReadThem) {
  EXPECT_EQ(run("eq_toggle").value, Json(true));
  // Depends on the toggle just before, which opened the equalizer. The cassette was not touched
  // and answers false.
  EXPECT_EQ(run("eq_visible").value, Json(true));
  EXPECT_EQ(run("cassette_visible").value, Json(false));
  // A command with nothing to tell answers JSON null.
  EXPECT_EQ(run("options_show", {{"tab", "visuals"}}).value, Json());
  EXPECT_EQ(run("options_tab").value, Json("visuals"));
  // The tab was handed out one line above, and a tab is given only once.
  EXPECT_EQ(run("options_tab").value, Json());
  EXPECT_EQ(run("window_ready", {{"label", "tube"}}).value, Json());
  EXPECT_TRUE(dock->is_ready("tube"));
}

TEST_F(WindowCommands, ScreenBlockedListsTheHungKinds) {
  char dir[] = "/tmp/nuvra-windows-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // Points the data folder at an empty temporary one, so the list starts with no record and no
  // real user data is read or changed. It has to happen before the first call.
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
  // The refused call above must not have opened the window on its way to the error.
  EXPECT_FALSE(fw.window("options"));
  // A null tab is valid and means that no tab was asked for.
  EXPECT_TRUE(run("options_show", {{"tab", nullptr}}).ok);
}

// The maker's pages: the language picks the Polish or the English page, the target is compared
// exactly, and the launcher's failure reaches the page with its cause.
TEST_F(WindowCommands, AboutOpenHandsTheChosenPageToTheLauncher) {
  struct Case {
    Json args;
    const char* opened;  // nullptr: refused with `error`
    const char* error;
  };
  // Polish pages are given for "pl", for "szl", and when the language is null or left out. The
  // other languages tried get the English page. The site and e-mail targets give one address each,
  // and "ja" still leads to the plain site.
  const Case cases[] = {
      {{{"target", "terms"}}, "https://nuvra.app/regulamin", nullptr},
      {{{"target", "terms"}, {"lang", nullptr}}, "https://nuvra.app/regulamin", nullptr},
      {{{"target", "terms"}, {"lang", "szl"}}, "https://nuvra.app/regulamin", nullptr},
      {{{"target", "terms"}, {"lang", "de"}}, "https://nuvra.app/en/terms", nullptr},
      {{{"target", "privacy"}, {"lang", "pl"}}, "https://nuvra.app/prywatnosc", nullptr},
      {{{"target", "privacy"}, {"lang", "en"}}, "https://nuvra.app/en/privacy", nullptr},
      {{{"target", "site"}, {"lang", "ja"}}, "https://nuvra.app/", nullptr},
      {{{"target", "email"}}, "mailto:kontakt@nuvra.app", nullptr},
      {{{"target", "skins"}, {"lang", "pl"}}, "https://nuvra.app/skorki", nullptr},
      {{{"target", "visuals"}, {"lang", "fr"}}, "https://nuvra.app/en/visuals", nullptr},
      {{{"target", "addons"}, {"lang", "pl"}}, "https://nuvra.app/dodatki", nullptr},
      {{{"target", "SITE"}}, nullptr, "nieznany odnośnik"},
      {{{"target", ""}}, nullptr, "nieznany odnośnik"},
      {{{"lang", "pl"}}, nullptr, "missing required key target"},
      {{{"target", "site"}, {"lang", 5}}, nullptr, "invalid args `lang` for command `about_open`"},
  };
  for (const auto& c : cases) {
    // The fake keeps the addresses of all the cases, so each case compares the count with its own
    // starting point.
    const auto before = fw.opened_uris().size();
    Answer a = run("about_open", c.args);
    const auto uris = fw.opened_uris();
    if (c.opened) {
      EXPECT_TRUE(a.ok) << c.args.dump() << ": " << a.error;
      EXPECT_EQ(a.value, Json()) << c.args.dump();
      ASSERT_EQ(uris.size(), before + 1) << c.args.dump();
      EXPECT_EQ(uris.back(), c.opened) << c.args.dump();
    } else {
      EXPECT_FALSE(a.ok) << c.args.dump();
      // Only a part is looked for, because the argument errors may carry more text around it.
      EXPECT_NE(a.error.find(c.error), std::string::npos) << c.args.dump() << ": " << a.error;
      // A refused target or language must not reach the launcher.
      EXPECT_EQ(uris.size(), before) << c.args.dump();
    }
  }
  // Set after the loop, so that the cases above run with a launcher that works.
  fw.fail_launches("no default handler");
  Answer a = run("about_open", {{"target", "site"}});
  EXPECT_FALSE(a.ok);
  // The command puts its own words before the launcher's reason, so the page can show both.
  EXPECT_EQ(a.error, "nie mogę otworzyć odnośnika: no default handler");
}

TEST_F(WindowCommands, RevealShowsTheFileOrSaysWhyNot) {
  // A double quote is an ordinary character of a file name here and goes through unchanged.
  for (const char* path : {"/music/a b.mp3", "/music/say \"hi\".flac", "/music/zażółć.ogg"}) {
    Answer a = run("reveal", {{"path", path}});
    EXPECT_TRUE(a.ok) << path << ": " << a.error;
    EXPECT_EQ(a.value, Json());
    // The path must arrive byte for byte, with its spaces, quotes and Polish letters neither
    // escaped nor changed.
    EXPECT_EQ(fw.revealed().back(), path);
  }
  // Without a path the command is refused. This runs while launches still work, so the failure
  // comes from the arguments.
  EXPECT_FALSE(run("reveal").ok);
  fw.fail_launches("no file manager");
  Answer a = run("reveal", {{"path", "/music/a.mp3"}});
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.error, "nie mogę otworzyć Eksploratora: no file manager");
}

}  // namespace
}  // namespace nuvra
