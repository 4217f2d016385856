/*
 * Follows paths from the disk into the queue by three routes: the playlist_add command, the folder
 * worker it starts, and add_paths for files handed over by the system. The lower steps, name
 * matching and the folder scan, are tested first on their own. The fixture records events and save
 * requests in one timeline, so a test can check their order as well as their presence. Folder
 * results arrive after the command has answered, so that test waits for the worker's save before
 * it compares anything.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/path_text.h"
#include "playlist/add_files.h"
#include "playlist/file_probe.h"
#include "playlist/folder_scan.h"
#include "playlist_fixture.h"

namespace nuvra {
namespace {

namespace fs = std::filesystem;
using testing::PlaylistTest;

// Paths relative to root keep the expectations independent of the temporary folder's location. The
// order of found is kept, because callers check it.
std::vector<std::string> names_under(const fs::path& root, const std::vector<fs::path>& found) {
  std::vector<std::string> out;
  for (const auto& p : found) out.push_back(fs::relative(p, root).string());
  return out;
}

TEST(IsAudioPath, ExtensionsTable) {
  // Case does not matter, and only the last extension of the last path component counts: x.mp3.bak
  // and dir.mp3/file are both refused. A leading dot starts a name, not an extension, so .mp3
  // alone is refused too.
  const std::pair<const char*, bool> cases[] = {
      {"Song.MP3", true},   {"a.Flac", true},   {"b.m4b", true},    {"c.weba", true},
      {"/x/y.OpUs", true},  {"readme", false},  {"notes.txt", false}, {"x.mp3.bak", false},
      {"archive.mp", false}, {"name.", false},  {".mp3", false},    {"dir.mp3/file", false},
      {"bad.\xff\xfe", false},
  };
  for (auto [path, audio] : cases) EXPECT_EQ(is_audio_path(path), audio) << path;
}

TEST_F(PlaylistTest, FolderSearchOrderIsByteOrderWithFoldersMixedIn) {
  for (const char* f : {"b.mp3", "A.mp3", "a.mp3", "Sub/c.ogg", "notes.txt", "x.bin"}) make_file(f);
  std::vector<fs::path> found;
  scan_folder(dir, found, kFolderScanDepth);
  // Byte values decide the order: A is 0x41, S is 0x53 and a is 0x61, so the contents of Sub land
  // between A.mp3 and a.mp3.
  EXPECT_EQ(names_under(dir, found), (std::vector<std::string>{"A.mp3", "Sub/c.ogg", "a.mp3", "b.mp3"}));
}

TEST_F(PlaylistTest, FolderSearchReadsFiveLevelsBelowTheChosenFolder) {
  std::string rel;
  for (int level = 0; level <= 6; ++level) {
    // The file is made before rel grows, so the number in its name is its depth: f0 lies in the
    // chosen folder and f6 in d1/d2/d3/d4/d5/d6.
    make_file(rel + "f" + std::to_string(level) + ".mp3");
    rel += "d" + std::to_string(level + 1) + "/";
  }
  std::vector<fs::path> found;
  scan_folder(dir, found, kFolderScanDepth);
  std::set<std::string> names;
  for (const auto& p : found) names.insert(p.filename().string());
  // The chosen folder and five levels below it; the file six levels down is not found.
  EXPECT_EQ(names, (std::set<std::string>{"f0.mp3", "f1.mp3", "f2.mp3", "f3.mp3", "f4.mp3", "f5.mp3"}));
}

TEST_F(PlaylistTest, FolderSearchStopsAtFiveThousandFiles) {
  for (int i = 0; i < 6000; ++i) {
    char name[32];
    // Four padded digits make byte order equal to number order, so the last file kept out of 6000
    // is 4999.mp3.
    std::snprintf(name, sizeof name, "many/%04d.mp3", i);
    make_file(name, "");
  }
  make_file("zlater/x.mp3", "");
  std::vector<fs::path> found;
  scan_folder(dir / "many", found, kFolderScanDepth);
  // Both scans fill the same vector and the limit covers its whole size: the first scan leaves
  // 5000, so the second adds nothing.
  scan_folder(dir / "zlater", found, kFolderScanDepth);
  ASSERT_EQ(found.size(), 5000u);
  EXPECT_EQ(found.back().filename(), "4999.mp3");
  std::string logged = log::captured();
  auto first = logged.find("zatrzymuję się na 5000 plikach");
  ASSERT_NE(first, std::string::npos);
  // Searching on from just past the first match shows that the message is logged once for both
  // scans.
  EXPECT_EQ(logged.find("zatrzymuję się", first + 1), std::string::npos);
}

TEST_F(PlaylistTest, AnUnreadableFolderIsLoggedAndSkipped) {
  std::vector<fs::path> found;
  scan_folder(dir / "missing", found, kFolderScanDepth);
  EXPECT_TRUE(found.empty());
  // Only the text up to the colon is compared, since the reason after it comes from the system.
  EXPECT_NE(log::captured().find("nie mogę otworzyć katalogu " + (dir / "missing").string() + ": "),
            std::string::npos);
  fs::create_directories(dir / "empty");
  EXPECT_TRUE(list_dir_paths(fs::directory_iterator(dir / "empty")).empty());
}

TEST_F(PlaylistTest, AddProbesFilesReportsRefusedOnesThenSavesAndBroadcasts) {
  playlist->replace({testing::local("old")}, 0);
  forget_history();
  std::string good = make_file("good.mp3", "audio 12.5");
  std::string text = make_file("notes.txt", "hello");
  std::string bin = make_file("x.bin", "audio 2");  // the decoder knows it despite its name
  auto a = call("playlist_add", {{"paths", {good, (dir / "missing.mp3").string(), text, bin}}});
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(timeline(), (std::vector<std::string>{"playlist:rejected", "save", "playlist:changed"}));
  // The two refused paths are missing.mp3 and notes.txt. With "old" already queued, good.mp3 and
  // x.bin bring the list to three.
  EXPECT_EQ(fw.emitted()[0].payload, "2");
  ASSERT_EQ(a.value["entries"].size(), 3u);
  EXPECT_EQ(a.value["entries"][1].dump(),
            R"({"path":")" + good + R"(","title":"good","duration":12.5,"source":"local"})");
  EXPECT_EQ(a.value["entries"][2]["path"], bin);
  EXPECT_EQ(a.value["current"], 0);
  std::string logged = log::captured();
  EXPECT_NE(logged.find("pomijam " + (dir / "missing.mp3").string() + ": nie mogę otworzyć pliku"),
            std::string::npos);
  EXPECT_NE(logged.find("pomijam " + text + ": nieznany format"), std::string::npos);
}

TEST_F(PlaylistTest, AddWithNoPathsStillSavesAndBroadcasts) {
  auto a = call("playlist_add", {{"paths", Json::array()}});
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(timeline(), (std::vector<std::string>{"save", "playlist:changed"}));
  // The paths must be an array of strings: numbers inside it or a bare string fail the call, while
  // the empty array above is accepted.
  EXPECT_FALSE(call("playlist_add", {{"paths", {1, 2}}}).ok);
  EXPECT_FALSE(call("playlist_add", {{"paths", "a.mp3"}}).ok);
}

TEST_F(PlaylistTest, AddedFoldersArriveInBatchesAfterTheAnswerAndSaveOnce) {
  for (int i = 0; i < 60; ++i) make_file("music/" + std::to_string(100 + i) + ".mp3");
  make_file("music/deep/broken.flac", "junk");
  // This would probe, but a folder scan goes by name first, so it is left out of the 61 files
  // logged below: 60 songs and broken.flac.
  make_file("music/cover.jpg", "audio 1");
  auto a = call("playlist_add", {{"paths", {(dir / "music").string()}}});
  ASSERT_TRUE(a.ok);
  EXPECT_TRUE(a.value["entries"].empty());
  // The first save belongs to the answer and the second ends the worker's run. Reading the
  // timeline earlier could miss some batches.
  ASSERT_TRUE(wait_for_saves(2));
  // rejected is not sent for folders; answer save + changed, then three batches and one save.
  EXPECT_EQ(timeline(), (std::vector<std::string>{"save", "playlist:changed", "playlist:changed",
                                                  "playlist:changed", "playlist:changed", "save"}));
  auto changed = events_named("playlist:changed");
  // Each broadcast carries the whole queue so far, not just the new batch, so the sizes grow 25,
  // 50, 60.
  EXPECT_EQ(Json::parse(changed[1].payload)["entries"].size(), 25u);
  EXPECT_EQ(Json::parse(changed[2].payload)["entries"].size(), 50u);
  auto last = Json::parse(changed[3].payload)["entries"];
  ASSERT_EQ(last.size(), 60u);  // the broken file is only logged
  EXPECT_EQ(last[0]["title"], "100");
  EXPECT_EQ(last[59]["title"], "159");
  EXPECT_NE(log::captured().find("w katalogach znalazłem 61 plików dźwiękowych"), std::string::npos);
}

TEST_F(PlaylistTest, FolderWorkerOnAPoisonedQueueSendsNoChangeButSaves) {
  make_file("music/a.mp3");
  poison();
  // Runs the worker's job directly on this thread, so the timeline is complete on return and no
  // wait is needed.
  scan_folders_job(app, {(dir / "music").string()});
  EXPECT_EQ(timeline(), (std::vector<std::string>{"save"}));
}

TEST_F(PlaylistTest, HandedOverPathsTakeOnlyAudioFiles) {
  fs::create_directories(dir / "folder");
  std::string text = make_file("notes.txt", "audio 1");
  add_paths(app, {dir / "folder", text, dir / "gone.mp3"});
  // A folder sends nothing on this route, as the last step shows, and a file without an audio name
  // counts as refused even if it would probe. That accounts for the 1, so gone.mp3 is not counted,
  // unlike a missing file given to playlist_add. Nothing was added, so there is no save or change
  // either.
  EXPECT_EQ(timeline(), (std::vector<std::string>{"playlist:rejected"}));
  EXPECT_EQ(fw.emitted()[0].payload, "1");

  forget_history();
  std::string good = make_file("one.mp3", "audio 4");
  std::string damaged = make_file("two.mp3", "damaged");
  std::string bin = make_file("x.bin", "audio 2");
  add_paths(app, {good, damaged, bin});
  EXPECT_EQ(timeline(), (std::vector<std::string>{"playlist:rejected", "save", "playlist:changed"}));
  EXPECT_EQ(fw.emitted()[0].payload, "2");  // the damaged file and the one without an audio name
  EXPECT_EQ(playlist->snapshot().entries.size(), 1u);
  EXPECT_NE(log::captured().find("otwieram z systemu: 2 plik(ów)"), std::string::npos);

  forget_history();
  add_paths(app, {dir / "folder"});
  EXPECT_TRUE(timeline().empty());
}

// A name that is not UTF-8 keeps its bytes: its text is valid UTF-8 and opens the same file.
TEST(PathText, NamesThatAreNotUtf8KeepTheirBytes) {
  EXPECT_EQ(path_text("/m/ok.mp3"), "/m/ok.mp3");
  const std::string text = path_text("/m/\xe9t\xe9.mp3");
  // A byte that is not UTF-8 is moved to U+F700 plus its value: 0xE9 becomes U+F7E9, written as EF
  // 9F A9. text_to_path turns it back into the single byte.
  EXPECT_EQ(text, "/m/\xef\x9f\xa9t\xef\x9f\xa9.mp3");
  EXPECT_EQ(text_to_path(text), "/m/\xe9t\xe9.mp3");
}

}  // namespace
}  // namespace nuvra
