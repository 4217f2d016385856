/*
 * Covers what happens to add-ons already on disk: checking a folder, looking up a program,
 * removing an add-on and listing the visual packs. The tests write folders with the
 * addon_folders.h helpers, either into the add-ons folder that lookups and commands read, or into
 * a scratch folder handed straight to load_plugin. Programs and packs share the folder and the
 * manifest format, so several tests check that each kind stays out of the other's answers.
 * Removals and changes go through the Plugins state held by the App, which knows what is running.
 */
#include "plugins/installed.h"

#include <gtest/gtest.h>

#include <thread>

#include "addon_folders.h"
#include "app_harness.h"
#include "plugins/commands.h"
#include "plugins/plugins.h"
#include "plugins/removal.h"
#include "plugins/visual_packs.h"

namespace nuvra::plugins {
namespace {

namespace fs = std::filesystem;
using testing::make_pack;
using testing::make_program;
using testing::pack_file;
using testing::pack_manifest;
using testing::program_manifest;
using testing::write_text;

// Each test gets its own temporary app folder. The add-ons folder is only named here, not created,
// so a test can also start without one.
class InstalledAddons : public testing::AppHarness<> {
 protected:
  void SetUp() override {
    use_temp_folder(true);
    plugins = fs::path(app_dir()) / "plugins";
    // The tests that hold a run or a change fetch this same object through app.state, so it has to
    // be managed first.
    app.manage(std::make_shared<Plugins>());
    register_plugins_commands(table);
  }
  fs::path plugins;
};

// Each row breaks a valid add-on in one respect and names the error it must give. Paths are judged
// by their text first: one that is absolute, starts with a dot or holds ".." is refused before the
// file is looked for. Backslashes between parts count as separators, so "bin\\run" finds bin/run.
// A link is not accepted as the program, even if its target exists.
TEST_F(InstalledAddons, ValidationChecksInOrder) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    // Compared as a prefix, so a row can stop where the JSON reader's own wording begins.
    std::string message;  // "" for a success
  };
  const std::string key = platform_key();
  // Starts from a valid manifest for x and applies the changes: null removes a key, anything else
  // sets it. {"executable", nullptr} thus gives a manifest without that key, not one with a null
  // in it.
  auto program_with = [](Json changes) {
    return [changes](const fs::path& f) {
      Json m = program_manifest("x");
      for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().is_null()) m.erase(it.key());
        else m[it.key()] = it.value();
      }
      make_program(f, m);
    };
  };
  const std::vector<Case> cases = {
      {"a valid program", program_with(Json::object()), ""},
      {"an extra key", program_with({{"description", "d"}}), ""},
      {"no plugin.json", [](const fs::path& f) { fs::create_directories(f); }, "paczka nie zawiera plugin.json"},
      {"plugin.json a folder", [](const fs::path& f) { fs::create_directories(f / "plugin.json"); },
       "paczka nie zawiera plugin.json"},
      {"not JSON", [](const fs::path& f) { write_text(f / "plugin.json", "{"); }, "nieprawidłowy plugin.json: "},
      {"another id", program_with({{"id", "y"}}), "paczka zawiera inny dodatek, niż zamówiono"},
      {"api 2", program_with({{"api", 2}}),
       "dodatek „Program x” 1.0 wymaga innej wersji Nuvra — zaktualizuj program albo dodatek"},
      {"api 1.0", program_with({{"api", 1.0}}), "nieprawidłowy plugin.json: "},
      {"program for any", program_with({{"platform", "any"}}),
       "dodatek zbudowano dla any, a ten komputer to " + key},
      {"program for windows", program_with({{"platform", "windows-x86_64"}}),
       "dodatek zbudowano dla windows-x86_64, a ten komputer to " + key},
      {"no executable", program_with({{"executable", nullptr}}), "nieprawidłowa ścieżka pliku wykonywalnego dodatku"},
      {"absolute executable", program_with({{"executable", "/bin/sh"}}), "nieprawidłowa ścieżka pliku wykonywalnego dodatku"},
      {"backslash root", program_with({{"executable", "\\bin\\run"}}), "nieprawidłowa ścieżka pliku wykonywalnego dodatku"},
      {"drive letter", program_with({{"executable", "C:bin/run"}}), "nieprawidłowa ścieżka pliku wykonywalnego dodatku"},
      {"leading dot", program_with({{"executable", "./bin/run"}}), "nieprawidłowa ścieżka pliku wykonywalnego dodatku"},
      {"dot-dot inside", program_with({{"executable", "bin/../bin/run"}}), "nieprawidłowa ścieżka pliku wykonywalnego dodatku"},
      {"backslashes", program_with({{"executable", "bin\\run"}}), ""},
      {"inner dot", program_with({{"executable", "bin/./run"}}), ""},
      {"a folder", program_with({{"executable", "bin"}}), "w paczce brakuje pliku wykonywalnego dodatku"},
      {"missing program", program_with({{"executable", "bin/other"}}), "w paczce brakuje pliku wykonywalnego dodatku"},
      {"program a link", [](const fs::path& f) {
         Json m = program_manifest("x");
         m["executable"] = "link";
         make_program(f, m);
         fs::create_symlink("/bin/sh", f / "link");
       }, "w paczce brakuje pliku wykonywalnego dodatku"},
      {"a pack", [](const fs::path& f) { make_pack(f, pack_manifest("x"), pack_file("x")); }, ""},
      {"pack for this system", [](const fs::path& f) {
         Json m = pack_manifest("x");
         m["platform"] = platform_key();
         make_pack(f, m, pack_file("x"));
       }, "pakiet wizualizacji musi pasować do każdego systemu"},
      {"pack without visuals.json", [](const fs::path& f) { write_text(f / "plugin.json", pack_manifest("x").dump()); },
       "pakiet nie zawiera visuals.json"},
      {"visuals.json not JSON", [](const fs::path& f) {
         write_text(f / "plugin.json", pack_manifest("x").dump());
         write_text(f / "visuals.json", "[");
       }, "nieprawidłowy visuals.json: "},
      {"visuals.json of another pack", [](const fs::path& f) { make_pack(f, pack_manifest("x"), pack_file("y")); },
       "visuals.json opisuje inny pakiet"},
      {"visuals.json an array", [](const fs::path& f) { make_pack(f, pack_manifest("x"), Json::array()); },
       "visuals.json opisuje inny pakiet"},
      {"presets an object", [](const fs::path& f) { make_pack(f, pack_manifest("x"), Json{{"id", "x"}, {"presets", Json::object()}}); },
       "visuals.json nie zawiera presetów"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder per row, so no files are left over from the row before. It is called case0, case1
    // and so on while "x" is asked for, so the id is checked against the manifest and not the
    // folder's name.
    const fs::path folder = dir / ("case" + std::to_string(n++));
    c.make(folder);
    auto r = load_plugin(folder.string(), "x");
    if (c.message.empty()) {
      EXPECT_TRUE(r) << r.error();
    } else {
      // Must stop here on an unexpected success, since r.error() is read next.
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().rfind(c.message, 0), 0u) << r.error();
    }
  }
}

// The limit includes its end: 8 << 20, or 8388608 bytes, loads and one byte more does not.
TEST_F(InstalledAddons, VisualsSizeLimit) {
  auto pack_of_size = [&](const fs::path& f, std::size_t size) {
    write_text(f / "plugin.json", pack_manifest("x").dump());
    std::string text = R"({"id":"x","presets":[]})";
    // Spaces after the closing brace keep the JSON valid, so size is the only difference. The text
    // has 23 characters, so the exact file gets 8388585 spaces; a size below 23 would wrap around.
    text.append(size - text.size(), ' ');
    write_text(f / "visuals.json", text);
  };
  pack_of_size(dir / "exact", 8u << 20);
  pack_of_size(dir / "over", (8u << 20) + 1);
  EXPECT_TRUE(load_plugin((dir / "exact").string(), "x"));
  auto over = load_plugin((dir / "over").string(), "x");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "visuals.json jest za duży");
}

// The lookup gives no reason when it finds nothing, so the log is checked as well: silence for a
// pack, an impossible id or an absent add-on, and a line for a folder that fails validation.
TEST_F(InstalledAddons, LookupAnswersProgramsOnly) {
  capture_log();
  make_program(plugins / "deconstruct", program_manifest("deconstruct", "2.1"));
  auto found = installed_plugin("deconstruct");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->manifest.version, "2.1");
  EXPECT_EQ(found->manifest.name, "Program deconstruct");
  ASSERT_TRUE(found->executable);
  EXPECT_EQ(*found->executable, (plugins / "deconstruct" / "bin" / "run").string());
  EXPECT_TRUE(fs::path(*found->executable).is_absolute());

  // A visual pack under the id: nothing, and nothing logged.
  fs::remove_all(plugins / "deconstruct");
  // The program's folder was removed first, so the same id now belongs to a valid pack.
  make_pack(plugins / "deconstruct", pack_manifest("deconstruct"), pack_file("deconstruct"));
  EXPECT_FALSE(installed_plugin("deconstruct"));
  EXPECT_EQ(log::captured(), "");

  // Ids that cannot be add-ons never reach the disk.
  make_program(plugins / "Upper", program_manifest("Upper"));
  // Both folders hold valid programs with matching ids, so only the rule for ids can keep them
  // from being found.
  make_program(plugins / ".hidden", program_manifest(".hidden"));
  EXPECT_FALSE(installed_plugin("Upper"));
  EXPECT_FALSE(installed_plugin(".hidden"));
  EXPECT_FALSE(installed_plugin(std::string(65, 'a')));
  EXPECT_FALSE(installed_plugin("absent"));
  EXPECT_EQ(log::captured(), "");

  // A folder that does not validate is logged.
  Json bad = program_manifest("broken");
  // The log was still empty before this add-on, so the line found below can only come from it.
  bad["api"] = 3;
  make_program(plugins / "broken", bad);
  EXPECT_FALSE(installed_plugin("broken"));
  EXPECT_NE(log::captured().find("dodatek broken jest niezgodny: dodatek „Program broken” 1.0 wymaga innej wersji"),
            std::string::npos);
}

// The outcome asked for is that the add-on is gone, so removing an absent one succeeds as well and
// still tells listeners to refresh.
TEST_F(InstalledAddons, RemovalDeletesAndBroadcasts) {
  make_pack(plugins / "pack", pack_manifest("pack"), pack_file("pack"));
  Answer a = call("plugin_remove", {{"id", "pack"}});
  EXPECT_TRUE(a.ok) << a.error;
  EXPECT_FALSE(fs::exists(plugins / "pack"));
  EXPECT_EQ(events_named("plugins:changed").size(), 1u);

  // Not installed: still a success, still broadcast.
  a = call("plugin_remove", {{"id", "pack"}});
  EXPECT_TRUE(a.ok) << a.error;
  EXPECT_EQ(events_named("plugins:changed").size(), 2u);

  a = call("plugin_remove", {{"id", "../x"}});
  EXPECT_EQ(a.error, "nieprawidłowy dodatek");
  // An id that is refused stops before the broadcast, so the count stays at two.
  EXPECT_EQ(events_named("plugins:changed").size(), 2u);
}

TEST_F(InstalledAddons, RemovalRefusedWhileTheProgramRuns) {
  make_program(plugins / "deconstruct", program_manifest("deconstruct"));
  {
    // Holding this object marks the program as running until the block ends; the refusal must
    // neither delete files nor send an event.
    auto running = app.state<Plugins>().run("deconstruct");
    Answer a = call("plugin_remove", {{"id", "deconstruct"}});
    EXPECT_EQ(a.error, "nie mogę usunąć dodatku: program dodatku właśnie pracuje");
    EXPECT_TRUE(installed_plugin("deconstruct"));
    EXPECT_TRUE(events_named("plugins:changed").empty());
  }
  EXPECT_TRUE(call("plugin_remove", {{"id", "deconstruct"}}).ok);
  EXPECT_FALSE(fs::exists(plugins / "deconstruct"));
}

// Holds a change of "a" open while a second thread asks for the same id, to show that the second
// waits for the first to end.
TEST_F(InstalledAddons, ChangesOfOneIdTakeTurns) {
  auto& p = app.state<Plugins>();
  std::atomic<bool> second_started{false}, second_done{false};
  // Kept in an optional so that reset() can end the change at a chosen moment and not at the end
  // of the scope.
  std::optional<Plugins::Change> first(p.change("a"));
  std::thread other([&] {
    second_started = true;
    auto c = p.change("a");
    second_done = true;
  });
  // Taken while "a" is still held; if all ids shared one lock, the test would hang here.
  auto unrelated = p.change("b");  // another id never waits
  while (!second_started) std::this_thread::yield();
  // Cannot fail through timing: as long as `first` lives, change("a") may not return, however far
  // the other thread has come.
  EXPECT_FALSE(second_done.load());
  // Has to come before the join, or both threads would wait for each other.
  first.reset();
  other.join();
  EXPECT_TRUE(second_done.load());
}

// Six folders are written and two may be listed. bad fails validation and is logged; Caps and the
// .new- folder have names that are no valid ids, and deconstruct is a program, so these are passed
// over.
TEST_F(InstalledAddons, VisualPacksListing) {
  capture_log();
  EXPECT_EQ(list_visual_packs(), Json::array());  // no add-ons folder yet
  Json own = pack_file("neon", Json::array({Json{{"key", "n1"}, {"paint", "ring"}}}));
  own["version"] = "9.9";
  make_pack(plugins / "neon", pack_manifest("neon", "1.2"), own);
  make_pack(plugins / "empty", pack_manifest("empty"), pack_file("empty"));
  make_pack(plugins / "bad", pack_manifest("bad"), Json{{"id", "bad"}, {"presets", Json::object()}});
  make_pack(plugins / "Caps", pack_manifest("Caps"), pack_file("Caps"));
  make_pack(plugins / ".new-neon-00000000", pack_manifest(".new-neon-00000000"), pack_file(".new-neon-00000000"));
  make_program(plugins / "deconstruct", program_manifest("deconstruct"));

  Answer a = call("visual_packs");
  ASSERT_TRUE(a.ok) << a.error;
  std::map<std::string, Json> by_id;
  // Indexed by id, so the test does not depend on the order in which the folder is read.
  for (const auto& p : a.value) by_id[p["id"].get<std::string>()] = p;
  ASSERT_EQ(by_id.size(), 2u) << a.value.dump();
  EXPECT_EQ(by_id["neon"]["version"], "1.2");  // plugin.json's version wins
  EXPECT_EQ(by_id["neon"]["presets"].size(), 1u);
  EXPECT_EQ(by_id["empty"]["presets"], Json::array());
  const std::string log_text = log::captured();
  EXPECT_NE(log_text.find("pakiet wizualizacji bad jest niezgodny: visuals.json nie zawiera presetów"), std::string::npos);
  // A program among the packs is normal, so it must not be reported as a broken one.
  EXPECT_EQ(log_text.find("deconstruct"), std::string::npos);
  EXPECT_EQ(log_text.find("Caps"), std::string::npos);
}

}  // namespace
}  // namespace nuvra::plugins
