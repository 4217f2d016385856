/*
 * Runs loading and saving against real files in a temporary folder: missing, broken and unreadable
 * files, the gathering of all parts, bursts of requests and the final save. Live owners supply
 * their own values, and what has no owner comes from the previous file, so several tests write a
 * file first and register only some owners. The counter store->writes tells whether a save reached
 * the disk. Tests that hold the save thread must release it before joining it.
 */
#include <gtest/gtest.h>

#include "app/core/command.h"
#include "common/strict_json.h"
#include "library/library.h"
#include "playlist/playlist.h"
#include "state/commands.h"
#include "state_fixture.h"

using namespace nuvra;
using nuvra::testing::StateTest;

namespace {
// Entries differ by path alone; the 60.0 and the source are the same for all of them.
Entry local(const std::string& path) { return Entry{path, path, 60.0, EntrySource::Local}; }
}  // namespace

TEST_F(StateTest, NoFileGivesDefaultsSilentlyAndTheFirstSaveCreatesIt) {
  EXPECT_EQ(load_state(app), default_persisted());
  // A missing file is a normal first start, so nothing may be logged.
  EXPECT_EQ(log::captured(), "");
  save_state(app);
  Persisted p = saved();
  EXPECT_EQ(p.eq_bands, std::vector<float>(10, 0.0f));
  EXPECT_EQ(p.lang, "pl");
  EXPECT_EQ(p.screen, "random");
  EXPECT_EQ(p.skin, "builtin:classic");
  // The write goes through this temporary name, and a finished save must leave nothing under it.
  EXPECT_FALSE(std::filesystem::exists(path() + ".tmp"));
}

TEST_F(StateTest, BrokenFileIsMovedAsideAndReplacesAnOlderOne) {
  write_file("{");
  EXPECT_EQ(load_state(app), default_persisted());
  // The file is moved, not copied, so the next load finds no file instead of the same broken one.
  EXPECT_FALSE(std::filesystem::exists(path()));
  EXPECT_EQ(*read_file(app_dir() + "/state.json.broken"), "{");
  const std::string logged = log::captured();
  // The reason for the failure stands between the two checked pieces of the message and is left
  // out of the comparison.
  EXPECT_NE(logged.find("nie rozumiem " + path() + ": "), std::string::npos) << logged;
  EXPECT_NE(logged.find(" — zaczynam od zera, stary plik w " + app_dir() + "/state.json.broken"),
            std::string::npos)
      << logged;
  EXPECT_NE(logged.find("[nuvra_lib::state][WARN]"), std::string::npos) << logged;

  // This is well-formed JSON, but null is no volume, so the whole file counts as broken and takes
  // the place of the earlier "{" under the same name.
  write_file("{\"volume\": null}");
  load_state(app);
  EXPECT_EQ(*read_file(app_dir() + "/state.json.broken"), "{\"volume\": null}");

  // A valid record cut short by a NUL byte is no state file either.
  const std::string nul_tail("{\"grip\":130}\0garbage", 20);
  // The length of 20 is 12 characters of JSON, the NUL and 7 of garbage. Without it the string
  // would end at the NUL and be a valid record.
  write_file(nul_tail);
  EXPECT_EQ(load_state(app), default_persisted());
  EXPECT_EQ(*read_file(app_dir() + "/state.json.broken"), nul_tail);

  // One larger than the reader takes is moved aside unread (a hole, so the test writes nothing).
  write_file("{}");
  // One byte over the limit is the smallest size that has to be refused.
  std::filesystem::resize_file(path(), kStrictJsonMaxBytes + 1);
  EXPECT_EQ(load_state(app), default_persisted());
  EXPECT_FALSE(std::filesystem::exists(path()));
  EXPECT_EQ(std::filesystem::file_size(app_dir() + "/state.json.broken"), kStrictJsonMaxBytes + 1);
  EXPECT_NE(log::captured().find("text longer than"), std::string::npos);
}

TEST_F(StateTest, UnreadableFileIsLeftInPlace) {
  std::filesystem::create_directories(path());  // a folder where the file belongs
  // Unlike a file with bad content, one that cannot be read at all is not moved to the .broken
  // name.
  EXPECT_EQ(load_state(app), default_persisted());
  EXPECT_NE(log::captured().find("nie mogę odczytać " + path() + ": "), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(path()));
}

TEST_F(StateTest, SaveGathersEveryPartAndKeepsWhatItCannotRead) {
  Persisted before = default_persisted();
  // Volume, skin and the about offset have no owner or window in this test, so these values must
  // come out of the save unchanged.
  before.volume = 0.2f;
  before.skin = "disk:old";
  before.about = Offset{5, 5};
  // An equalizer window is opened below, so this offset must give way to the live one.
  before.eq = Offset{1, 2};
  write_file(*persisted_to_json(before));

  auto playlist = std::make_shared<Playlist>();
  auto library = std::make_shared<Library>();
  app.manage(playlist);
  app.manage(library);
  playlist->replace({local("/a.mp3"), local("/b.mp3")}, 1);
  // List 3 starts active and empty, so the entries it is saved with can only have come from the
  // queue.
  library->restore({Node{3, "lista", {}, {}}}, 3, {}, {});
  settings->grip = 140;
  settings->set_screen("tunnel");
  settings->set_lang("en");
  settings->visualisation_active = true;  // never stored

  window("main", 100, 100, 440, 195);
  window("playlist", 100, 295, 440, 300);
  window("library", 540, 100, 500, 400);
  fw.hide("library");  // shown once, then hidden: its place is remembered with visible false
  window("equalizer", 100, 295, 440, 195);
  save_state(app);

  Persisted p = saved();
  EXPECT_EQ(p.entries.size(), 2u);
  EXPECT_EQ(p.current, 1u);
  EXPECT_EQ(p.active, 3u);
  ASSERT_EQ(p.library.size(), 1u);
  // The active list got the queue before the library was read.
  EXPECT_EQ(p.library[0].entries, p.entries);
  EXPECT_EQ(p.grip, 140);
  EXPECT_EQ(p.screen, "tunnel");
  EXPECT_EQ(p.lang, "en");
  EXPECT_EQ(p.main, (MainLayout{100, 100}));
  // Places are stored relative to the main window's corner: 100 - 100 = 0 and 295 - 100 = 195,
  // followed by width, height and visibility.
  EXPECT_EQ(p.playlist, (PlaylistLayout{0, 195, 440, 300, true}));
  // Here 540 - 100 = 440 and 100 - 100 = 0; the hidden window keeps its place and size.
  EXPECT_EQ(p.shelf, (LibraryLayout{440, 0, 500, 400, false}));
  EXPECT_EQ(p.eq, (Offset{0, 195}));
  EXPECT_TRUE(p.eq_open);
  // Parts whose owner is not there keep the previous file's values.
  EXPECT_EQ(p.volume, 0.2f);
  EXPECT_EQ(p.skin, "disk:old");
  EXPECT_EQ(p.about, (Offset{5, 5}));
  // Nothing opened a turntable window, so it is stored as closed.
  EXPECT_FALSE(p.turntable_open);
}

TEST_F(StateTest, WithoutTheMainWindowEveryLayoutComesFromThePreviousFile) {
  Persisted before = default_persisted();
  before.main = MainLayout{7, 8};
  before.playlist = PlaylistLayout{1, 2, 3, 4, true};
  before.tube = LibraryLayout{1, 1, 200, 200, true};
  before.youtube_web = LibraryLayout{9, 9, 640, 360, false};
  before.eq_open = true;
  write_file(*persisted_to_json(before));
  auto playlist = std::make_shared<Playlist>();
  app.manage(playlist);
  playlist->replace({local("/fresh.mp3")}, std::nullopt);
  // Both windows have places of their own, but without the main window there is no corner to
  // measure them from.
  window("playlist", 0, 0, 10, 10);
  window("youtube-web", 0, 0, 10, 10);
  save_state(app);
  Persisted p = saved();
  EXPECT_EQ(p.main, before.main);
  EXPECT_EQ(p.playlist, before.playlist);
  EXPECT_EQ(p.tube, before.tube);
  EXPECT_EQ(p.youtube_web, before.youtube_web);
  // No equalizer window is open, yet the flag stays true: the open flags fall back to the file
  // together with the offsets.
  EXPECT_TRUE(p.eq_open);
  // Only the layouts fall back; the queue is still read from the live playlist.
  ASSERT_EQ(p.entries.size(), 1u);
  EXPECT_EQ(p.entries[0].path, "/fresh.mp3");
}

TEST_F(StateTest, FullScreenScreenWindowKeepsTheLayoutsButSavesEverythingElse) {
  Persisted before = default_persisted();
  before.main = MainLayout{0, 0};
  before.tube = LibraryLayout{440, 0, 320, 240, true};
  before.playlist = PlaylistLayout{0, 195, 440, 300, false};
  write_file(*persisted_to_json(before));

  window("main", 500, 500, 440, 195);
  window("tube", 0, 0, 1920, 1080);
  window("playlist", 500, 695, 440, 300);
  // One full-screen window holds back all layouts, so main and playlist keep their old values too,
  // although both have moved.
  fw.set_fullscreen("tube", true);
  settings->shuffle = true;
  auto playlist = std::make_shared<Playlist>();
  app.manage(playlist);
  playlist->replace({local("/x.mp3")}, 0);

  ASSERT_TRUE(save_before_exit(app));  // the final save too
  Persisted p = saved();
  EXPECT_EQ(p.main, before.main);
  EXPECT_EQ(p.tube, before.tube);
  EXPECT_EQ(p.playlist, before.playlist);
  EXPECT_TRUE(p.shuffle);
  EXPECT_EQ(p.entries.size(), 1u);

  fw.set_fullscreen("tube", false);
  save_state(app);
  // Main is at 500, 500 and tube at 0, 0, so the offset is 0 - 500 = -500 on both axes. This also
  // shows that a direct save_state still writes after the final save.
  EXPECT_EQ(saved().tube, (LibraryLayout{-500, -500, 1920, 1080, true}));
}

TEST_F(StateTest, FailedWriteKeepsTheOldFileAndIsLogged) {
  write_file("{\"grip\": 110}");
  // A folder under the temporary name makes the write fail before the state file is touched.
  std::filesystem::create_directory(path() + ".tmp");
  save_state(app);
  EXPECT_EQ(file(), "{\"grip\": 110}");
  EXPECT_NE(log::captured().find("nie mogę zapisać " + path() + ": "), std::string::npos);
}

TEST_F(StateTest, BurstOfRequestsGivesOneWriteAndTheQueueReachesTheListEveryTime) {
  auto playlist = std::make_shared<Playlist>();
  auto library = std::make_shared<Library>();
  app.manage(playlist);
  app.manage(library);
  library->restore({}, std::nullopt, {}, {});  // the default list, active
  // This has to precede the first request; otherwise a thread could save in the middle of the loop
  // and a later request would start a second one.
  hold_save_threads();
  for (int i = 0; i < 10; ++i) {
    const std::vector<Entry> queue{local("/" + std::to_string(i) + ".mp3")};
    playlist->replace(queue, 0);
    request_save(app);
    // The queue is copied into the active list within request_save itself, while the save thread
    // is still held.
    auto data = library->contents();
    ASSERT_TRUE(data && data->nodes.size() == 1u);
    EXPECT_EQ(data->nodes[0].entries, queue) << i;
  }
  // The first request leaves the save pending, and the other nine join it instead of starting
  // threads.
  EXPECT_EQ(thread_names, std::vector<std::string>{"nuvra-save"});
  EXPECT_EQ(store->writes.load(), 0);
  // A held thread never ends, so joining before the release would block for good.
  release_save_threads();
  join_threads();
  EXPECT_EQ(store->writes.load(), 1);
  EXPECT_FALSE(store->save_pending.load());
  request_save(app);  // after the thread woke: a new one
  // The gate stays open once released, so the second thread passes its wait without another
  // release.
  join_threads();
  EXPECT_EQ(thread_names.size(), 2u);
  EXPECT_EQ(store->writes.load(), 2);
}

TEST_F(StateTest, ThreadThatCannotStartSavesAtOnce) {
  store->spawn_thread = [](const std::string&, std::function<void()>) { return false; };
  // The save runs on the caller's own thread, and the pending flag is cleared again; left set, it
  // would swallow the second request.
  request_save(app);
  EXPECT_EQ(store->writes.load(), 1);
  EXPECT_FALSE(store->save_pending.load());
  request_save(app);
  EXPECT_EQ(store->writes.load(), 2);
}

TEST_F(StateTest, ExactlyOneFinalSaveOverTheThreeExitPaths) {
  CommandTable table;
  register_state_commands(table);
  hold_save_threads();
  request_save(app);  // a delayed save sleeps meanwhile

  // `quit` first: it saves and ends the loop with 0.
  Call quit(app, "quit", "main", Json::object());
  Answer a = (*table.find("quit"))(quit);
  EXPECT_TRUE(a.ok);
  EXPECT_TRUE(a.value.is_null());
  EXPECT_EQ(fw.exit_code(), 0);
  // The delayed thread is still held, so this one write is the save made by quit.
  EXPECT_EQ(store->writes.load(), 1);
  // The close request of the main window and the framework's exit request find the flag set.
  EXPECT_FALSE(save_before_exit(app));
  EXPECT_FALSE(save_before_exit(app));
  // The sleeping thread wakes, clears the pending flag and does not save.
  release_save_threads();
  join_threads();
  EXPECT_FALSE(store->save_pending.load());
  EXPECT_EQ(store->writes.load(), 1);
  // A second `quit` saves nothing either but still ends the loop.
  Call again(app, "quit", "main", Json::object());
  (*table.find("quit"))(again);
  EXPECT_EQ(store->writes.load(), 1);
}

TEST_F(StateTest, EqSaveRequestsASave) {
  CommandTable table;
  register_state_commands(table);
  Call c(app, "eq_save", "equalizer", Json::object());
  EXPECT_TRUE((*table.find("eq_save"))(c).value.is_null());
  // Nothing holds the thread here; joining it makes sure that the write has happened before it is
  // counted.
  join_threads();
  EXPECT_EQ(store->writes.load(), 1);
}

TEST_F(StateTest, FolderThatCannotBeMadeMeansDefaultsAndNoWrite) {
  // A plain file stands where the data folder belongs, so no folder can be made below it, neither
  // for loading nor for saving.
  const std::string blocker = (dir / "not-a-folder").string();
  ASSERT_TRUE(write_atomic(blocker, "x").ok());
  ::setenv("XDG_DATA_HOME", blocker.c_str(), 1);
  EXPECT_EQ(load_state(app), default_persisted());
  save_state(app);
  EXPECT_EQ(store->writes.load(), 0);
  EXPECT_NE(log::captured().find("nie mogę utworzyć " + blocker + "/app.nuvra.player: "),
            std::string::npos);
}

TEST_F(StateTest, PartThatThrowsIsLoggedAndNeverReachesTheCaller) {
  write_file("{\"grip\": 110}");
  // Captured by reference, so the part already added can be switched from throwing to harmless
  // further down.
  bool boom = true;
  add_state_part(app, StatePart{.save = [&](Persisted&) {
    if (boom) throw std::runtime_error("boom");
  }});
  EXPECT_NO_THROW(save_state(app));
  // The throw ends the save before anything is written, so the old file stays whole.
  EXPECT_EQ(file(), "{\"grip\": 110}");
  EXPECT_NE(log::captured().find("nie mogę złożyć stanu do zapisu: boom"), std::string::npos);
  // The lock was released: the next save goes through.
  boom = false;
  save_state(app);
  // The file's 110 was never loaded into Settings, so the save writes the live value of 100 over
  // it.
  EXPECT_EQ(saved().grip, 100);
}
