// Installing a skin into the skins folder and removing it: the commands, the folder names, and
// the install path that never leaves a half-installed skin or replaces what is there.
#include <gtest/gtest.h>

#include "skins/skin_install.h"
#include "skins/skins_manual.h"
#include "skins_on_disk.h"
#include "zip_maker.h"

namespace nuvra::skins {
namespace {

// The tests run installs and removals against a real skins folder, through the skin_install and
// skin_remove commands or by handing file lists straight to install_skin_files. Outcomes are
// judged from what lies on disk, the events emitted, the active skin's id and the number of saves
// asked for. Folder listings go through entries_of, which sorts them because directory iteration
// has no fixed order. Comparing a whole listing also shows that no hidden work folder was left
// behind.
std::vector<std::string> entries_of(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Letters are lower-cased beyond ASCII too, a run of other characters becomes one hyphen, and
// hyphens at the ends go: "  --Neon!!Night-- " gives "neon-night". When nothing is left, as with
// "!!!" or "../..", the name is "skorka". The cut to 40 comes after the trimming, so 39 letters
// followed by " b" end in a hyphen.
TEST(SkinFolderName, FromTheSkinsName) {
  struct Case {
    std::string name, folder;
  } cases[] = {
      {"Moja Skórka!", "moja-skórka"},
      {"Neon  80s", "neon-80s"},
      {"!!!", "skorka"},
      {"  --Neon!!Night-- ", "neon-night"},
      {"Skin 2", "skin-2"},
      {"ŻÓŁW", "żółw"},
      {"Жар-птица", "жар-птица"},
      {std::string(50, 'A'), std::string(40, 'a')},
      {std::string(39, 'a') + " b", std::string(39, 'a') + "-"},
      {"../..", "skorka"},
      {".hidden", "hidden"},
  };
  for (const auto& c : cases) EXPECT_EQ(skin_folder_name(c.name), c.folder) << c.name;
}

class SkinInstall : public SkinsOnDisk {
 protected:
  // Each call makes a new numbered folder outside the skins folder, so cases run in a loop never
  // see files from the case before.
  fs::path picked(const std::string& json, std::vector<std::pair<std::string, std::string>> more = {}) {
    const fs::path p = outside.path() / ("pick" + std::to_string(++picks));
    write(p / "skin.json", json);
    for (auto& [n, b] : more) write(p / n, b);
    return p;
  }
  // Only event names, in the order they were emitted; tests that care about the payload of a
  // change read it through changes().
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const auto& e : fw.emitted()) out.push_back(e.event);
    return out;
  }
  int picks = 0;
};

TEST_F(SkinInstall, AFolderInstallsUnderItsNameWithoutBecomingActive) {
  // Three extras, one kept: the image beside skin.json is installed, the text file and the image
  // in a sub-folder are not.
  const fs::path p = picked(R"({"name":"Moja Skórka!","author":"Ala","tokens":{"accent":"#ffb000"}})",
                            {{"tlo.png", "png"}, {"notes.txt", "n"}, {"extra/x.png", "x"}});
  // The success line is logged below the Warn level, so the filter is opened for this one call. It
  // is put back before the first ASSERT, which would leave the test early on failure.
  log::set_filter(log::Level::Info);
  auto r = call("skin_install", {{"path", p.string()}});
  log::set_filter(log::Level::Warn);
  ASSERT_TRUE(r.ok) << r.error;
  // Comparing the dumped text pins the order of the keys as well as their values.
  EXPECT_EQ(r.value.dump(), R"({"id":"disk:moja-skórka","name":"Moja Skórka!","author":"Ala","builtin":false})");
  EXPECT_EQ(entries_of(skins_dir / "moja-skórka"), (std::vector<std::string>{"skin.json", "tlo.png"}));
  // Without activation there is a listing event but no skin:changed, and nothing to save.
  EXPECT_EQ(events(), std::vector<std::string>{"skin:listed"});
  EXPECT_EQ(skins->active_id(), "builtin:classic");
  EXPECT_EQ(saves, 0);
  EXPECT_NE(log::captured().find("zainstalowano skórkę Moja Skórka! (disk:moja-skórka)"), std::string::npos);
  EXPECT_EQ(entries_of(skins_dir), (std::vector<std::string>{"README.txt", "moja-skórka"}));
}

TEST_F(SkinInstall, AZipPackageInstallsTheSameWay) {
  // The Neon/ folder inside the archive is dropped, so both files land directly in the skin's own
  // folder.
  const fs::path zip = outside.path() / "neon.zip";
  testing::write_zip(zip, {{.name = "Neon/skin.json", .data = R"({"name":"Neon"})"}, {.name = "Neon/bg.png", .data = "b"}});
  auto r = call("skin_install", {{"path", zip.string()}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value["id"], "disk:neon");
  EXPECT_EQ(entries_of(skins_dir / "neon"), (std::vector<std::string>{"bg.png", "skin.json"}));
  auto missing = call("skin_install", {{"path", (outside.path() / "nothing").string()}});
  // rfind with position 0 is a starts-with test; only the fixed part of the text is compared,
  // since the reason follows it.
  EXPECT_EQ(missing.error.rfind("nie mogę otworzyć paczki: ", 0), 0u) << missing.error;
}

TEST_F(SkinInstall, BadDescriptionsAreRefusedAndLeaveNothingBehind) {
  std::string utf16 = "\xff\xfe{\0\"\0n\0";
  // Each case stops at a different check. Bytes that are not UTF-8 are reported as such and not as
  // bad JSON, a name of blanks counts as no name, and a missing name field counts as a bad format.
  struct Case {
    std::string json, error;
  } cases[] = {
      {utf16, "skin.json nie jest tekstem UTF-8"},
      {"{", "skin.json ma zły format"},
      {R"({"name":"   "})", "skórka nie ma nazwy (pole name w skin.json)"},
      {R"({"author":"x"})", "skin.json ma zły format"},
  };
  for (const auto& c : cases) {
    auto r = call("skin_install", {{"path", picked(c.json).string()}});
    EXPECT_EQ(r.error, c.error) << c.json;
  }
  // Passing the list directly goes round the package and folder readers, which give the same text
  // when skin.json is absent.
  auto none = install_skin_files(app, {{"a.png", "x"}}, false);
  EXPECT_EQ(none.error(), "w paczce nie ma pliku skin.json");
  // A file that cannot be written: the hidden folder goes, nothing half-made stays.
  auto bad = install_skin_files(app, {{"skin.json", R"({"name":"Zła"})"}, {"a/../../x.png", "x"}}, false);
  EXPECT_EQ(bad.error(), "nie mogę zapisać skórki: niebezpieczna ścieżka");
  // From the hidden work folder, a/../../x.png would resolve to x.png in the skins folder itself.
  // README.txt standing alone shows that neither that file nor the work folder is there.
  EXPECT_EQ(entries_of(skins_dir), std::vector<std::string>{"README.txt"});
  EXPECT_TRUE(events().empty());
}

TEST_F(SkinInstall, TakesTheFirstFreeNameAndNeverReplaces) {
  const SkinFiles abc = {{"skin.json", R"({"name":"ABC"})"}};
  EXPECT_EQ(install_skin_files(app, abc, false)->id, "disk:abc");
  EXPECT_EQ(install_skin_files(app, abc, false)->id, "disk:abc-2");
  // A name counts as taken whatever holds it. With a plain file at abc-3 and an empty folder at
  // abc-4, the next free name is abc-5.
  std::ofstream(skins_dir / "abc-3") << "a plain file";
  fs::create_directories(skins_dir / "abc-4");  // an empty folder is taken too
  EXPECT_EQ(install_skin_files(app, abc, false)->id, "disk:abc-5");
  // A POSIX rename puts a directory over an empty one without an error, so only a check made
  // beforehand keeps this folder as it was.
  EXPECT_TRUE(fs::is_empty(skins_dir / "abc-4"));
  // A leftover of an interrupted install does not block the name.
  fs::create_directories(skins_dir / ".instalacja-abc-6" / "junk");
  EXPECT_EQ(install_skin_files(app, abc, false)->id, "disk:abc-6");
  // The junk from the leftover work folder must not travel into the finished skin.
  EXPECT_EQ(entries_of(skins_dir / "abc-6"), std::vector<std::string>{"skin.json"});
  // With abc to abc-6 already present, this fills every name up to abc-99, where the search gives
  // up with an error.
  for (int n = 7; n <= 99; ++n) fs::create_directories(skins_dir / ("abc-" + std::to_string(n)));
  EXPECT_EQ(install_skin_files(app, abc, false).error(), "nie mogę znaleźć wolnej nazwy katalogu");
  for (const auto& e : entries_of(skins_dir)) EXPECT_NE(e.rfind(".instalacja-", 0), 0u) << e;
}

TEST_F(SkinInstall, InstallsRunOneAtATime) {
  // The 1 MiB image makes each install last long enough for the threads to overlap.
  const SkinFiles files = {{"skin.json", R"({"name":"Same"})"}, {"a.png", std::string(1 << 20, 'a')}};
  std::vector<std::thread> threads;
  std::vector<std::string> ids(6);
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&, i] {
      // Every thread writes only its own slot of a vector sized beforehand, so the results need no
      // lock. The index is captured by value because the loop goes on changing it.
      auto r = install_skin_files(app, files, false);
      ids[i] = r ? r->id : r.error();
    });
  for (auto& t : threads) t.join();
  // Which thread gets which suffix depends on scheduling; only the set of ids is fixed.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"disk:same", "disk:same-2", "disk:same-3", "disk:same-4", "disk:same-5", "disk:same-6"}));
  // substr(5) cuts "disk:" off the id, leaving the folder name. A full-sized image in each folder
  // shows that no install ended with a partial copy.
  for (const auto& id : ids) EXPECT_EQ(fs::file_size(skins_dir / id.substr(5) / "a.png"), 1u << 20);
}

TEST_F(SkinInstall, ActivatingAnInstallAppliesItAndAsksForASave) {
  auto r = install_skin_files(app, {{"skin.json", R"({"name":"Live","tokens":{"accent":"#ff0000"}})"}}, true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(skins->active_id(), "disk:live");
  // The list is announced before the change, so a listener already knows the new skin when it
  // becomes active.
  EXPECT_EQ(events(), (std::vector<std::string>{"skin:listed", "skin:changed"}));
  EXPECT_EQ(changes()[0]["tokens"]["accent"], "#ff0000");
  EXPECT_EQ(saves, 1);
}

TEST_F(SkinInstall, RemoveRefusesWhatIsNoInstalledSkinBeforeTouchingAFile) {
  skin("keep", R"({"name":"Keep"})");
  // Three stages answer in turn: an id without the exact prefix "disk:" cannot be removed, a name
  // that is empty, starts with a dot or holds a slash, backslash, ".." or NUL is invalid, and only
  // then does the file system give its own reason. README.txt gets that far and fails for not
  // being a directory.
  struct Case {
    std::string id, error;
  } cases[] = {
      {"builtin:classic", "tej skórki nie można usunąć"},
      {"disk", "tej skórki nie można usunąć"},
      {"Disk:keep", "tej skórki nie można usunąć"},
      {"disk:", "nieprawidłowa skórka"},
      {"disk:.hidden", "nieprawidłowa skórka"},
      {"disk:a/b", "nieprawidłowa skórka"},
      {"disk:a\\b", "nieprawidłowa skórka"},
      {"disk:a..b", "nieprawidłowa skórka"},
      {"disk:..", "nieprawidłowa skórka"},
      // A NUL ends the name where the system reads it: "keep\0zzz" must not reach "keep".
      {std::string("disk:keep\0zzz", 14), "nieprawidłowa skórka"},
      {"disk:gone", "nie mogę usunąć skórki: " + std::string(std::strerror(ENOENT))},
      {"disk:README.txt", "nie mogę usunąć skórki: " + std::string(std::strerror(ENOTDIR))},
  };
  for (const auto& c : cases) EXPECT_EQ(call("skin_remove", {{"id", c.id}}).error, c.error) << c.id;
  EXPECT_TRUE(fs::exists(skins_dir / "keep" / "skin.json"));
  EXPECT_TRUE(fs::exists(skins_dir / "README.txt"));
  EXPECT_TRUE(events().empty());
}

TEST_F(SkinInstall, RemovingTheActiveSkinFallsBackToClassic) {
  skin("a", R"({"name":"A"})");
  skin("b", R"({"name":"B"})");
  ASSERT_TRUE(call("skin_set", {{"id", "disk:a"}}).ok);
  // Activating the skin emitted an event and asked for a save of its own; both are cleared so that
  // the checks below count removals only.
  fw.clear_emitted();
  saves = 0;
  ASSERT_TRUE(call("skin_remove", {{"id", "disk:b"}}).ok);
  EXPECT_EQ(events(), std::vector<std::string>{"skin:listed"});
  EXPECT_EQ(saves, 0);
  auto r = call("skin_remove", {{"id", "disk:a"}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.value.is_null());
  // The first entry belongs to removing b, the other two to removing a. Here the fallback to
  // classic is announced before the new list, the reverse of an activating install.
  EXPECT_EQ(events(), (std::vector<std::string>{"skin:listed", "skin:changed", "skin:listed"}));
  EXPECT_EQ(changes().back()["id"], "builtin:classic");
  EXPECT_EQ(skins->active_id(), "builtin:classic");
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(entries_of(skins_dir), std::vector<std::string>{"README.txt"});
}

// A skin folder linked in by hand is listed like any other; removing it takes the link away and
// leaves the folder it points to alone.
TEST_F(SkinInstall, RemovingALinkedSkinRemovesTheLinkNotItsTarget) {
  const fs::path target = outside.path() / "mine";
  write(target / "skin.json", R"({"name":"Mine"})");
  fs::create_directory_symlink(target, skins_dir / "mine");
  ASSERT_TRUE(call("skin_set", {{"id", "disk:mine"}}).ok);
  auto r = call("skin_remove", {{"id", "disk:mine"}});
  ASSERT_TRUE(r.ok) << r.error;
  // fs::exists on the path alone follows links and would call a dangling link absent;
  // symlink_status looks at the link itself.
  EXPECT_FALSE(fs::exists(fs::symlink_status(skins_dir / "mine")));
  EXPECT_TRUE(fs::exists(target / "skin.json"));
  EXPECT_EQ(skins->active_id(), "builtin:classic");
}

// An install killed half-way leaves its hidden folder; the next start clears every such folder
// and nothing else.
TEST_F(SkinInstall, LeftoversOfAKilledInstallAreClearedAtStart) {
  // Listing first puts README.txt in place, which the final comparison expects.
  ASSERT_TRUE(call("skin_list").ok);
  skin("keep", R"({"name":"Keep"})");
  write(skins_dir / ".instalacja-neon" / "big.png", std::string(1 << 20, 'x'));
  write(skins_dir / ".instalacja-neon-2" / "skin.json", "{}");
  // A dot at the start is not enough to be cleared; the name must carry the install prefix.
  write(skins_dir / ".hidden-by-user" / "note.txt", "mine");
  clean_skin_install_leftovers();
  EXPECT_EQ(entries_of(skins_dir), (std::vector<std::string>{".hidden-by-user", "README.txt", "keep"}));
}

TEST_F(SkinInstall, TheManualIsWrittenWhenMissingAndOtherwiseLeftAlone) {
  fs::remove_all(skins_dir);
  ASSERT_TRUE(call("skin_list").ok);
  const std::string manual = testing::read_bytes(skins_dir / "README.txt");
  EXPECT_EQ(manual, kSkinsManual);
  EXPECT_EQ(manual.rfind("# Skórki Nuvra\n", 0), 0u);
  // Whether the file exists decides, not what it holds, so a user's own text survives later
  // listings.
  std::ofstream(skins_dir / "README.txt") << "moje notatki";
  ASSERT_TRUE(call("skin_list").ok);
  EXPECT_EQ(testing::read_bytes(skins_dir / "README.txt"), "moje notatki");
  fs::remove(skins_dir / "README.txt");
  ASSERT_TRUE(call("skin_list").ok);
  EXPECT_EQ(testing::read_bytes(skins_dir / "README.txt"), kSkinsManual);
}

TEST_F(SkinInstall, AFileInPlaceOfTheSkinsFolder) {
  fs::remove_all(skins_dir);
  std::ofstream(skins_dir) << "in the way";
  // Listing still succeeds: nothing can be read from disk, so the one entry is built in.
  EXPECT_EQ(call("skin_list").value.size(), 1u);
  EXPECT_EQ(call("skin_remove", {{"id", "disk:x"}}).error, "nie mogę przygotować katalogu skórek");
  EXPECT_EQ(call("skin_install", {{"path", picked(R"({"name":"X"})").string()}}).error,
            "nie mogę przygotować katalogu skórek");
}

}  // namespace
}  // namespace nuvra::skins
