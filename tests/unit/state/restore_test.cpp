/*
 * Puts stored records back into a running app through restore_state and checks where each value
 * lands: settings, playlist, library, dock, skins, the main window and the emitted events. The
 * feature objects are registered first, because each part looks for its owner when it runs. Some
 * tests restore twice or save afterwards, so their later expectations build on the state that the
 * earlier call left behind.
 */
#include <gtest/gtest.h>

#include "library/library.h"
#include "playlist/playlist.h"
#include "settings/snapshot.h"
#include "state/state_part.h"
#include "skins/skins.h"
#include "state/restore.h"
#include "state_fixture.h"
#include "windows/dock.h"

using namespace nuvra;

namespace {
// Supplies the objects that restored values land in, plus a part of its own that catches the two
// audio levels as they are handed over.
class Restore : public nuvra::testing::StateTest {
 protected:
  Restore() {
    library = std::make_shared<Library>();
    playlist = std::make_shared<Playlist>();
    dock = std::make_shared<Dock>();
    app.manage(library);
    app.manage(playlist);
    app.manage(dock);
    // What reaches the engine's part (the engine brings the levels into range: engine_link_test).
    add_state_part(app, StatePart{.restore = [this](const Persisted& p) {
      volume = p.volume;
      balance = p.balance;
    }});
  }
  // Keeps the order of emission, so a comparison fails on an extra, missing or swapped event
  // alike.
  std::vector<std::string> event_names() {
    std::vector<std::string> out;
    for (const auto& e : fw.emitted()) out.push_back(e.event);
    return out;
  }

  std::shared_ptr<Library> library;
  std::shared_ptr<Playlist> playlist;
  std::shared_ptr<Dock> dock;
  // No test here restores -1, so a part that never ran cannot pass for a restored level.
  float volume = -1, balance = -1;
};
}  // namespace

TEST_F(Restore, FirstStartGivesTheDefaultListAndDefaultSettings) {
  window("main", 100, 100, 440, 195);
  restore_state(app, default_persisted());
  auto view = library->view();
  // An ASSERT, since the following lines index nodes[0] and must not run on an empty list.
  ASSERT_EQ(view.nodes.size(), 1u);
  EXPECT_EQ(view.nodes[0].name, "default");
  EXPECT_EQ(view.nodes[0].id, 1u);
  EXPECT_EQ(view.active, 1u);
  EXPECT_TRUE(settings->restored.load());
  // The order matters below as well: the payload check reads index 0 as the settings event.
  EXPECT_EQ(event_names(), (std::vector<std::string>{"settings:restored", "library:changed"}));
  EXPECT_EQ(fw.emitted()[0].payload, to_json(SettingsSnapshot{}).dump());
  EXPECT_EQ(fw.labels(), std::vector<std::string>{"main"});  // no window re-opened
  auto w = fw.window("main");
  EXPECT_EQ(w->x, 100);
  EXPECT_FALSE(dock->restored_main().has_value());
  EXPECT_EQ(volume, 1.0f);
  EXPECT_EQ(balance, 0.5f);
  EXPECT_EQ(store->writes.load(), 0);  // the restore itself never saves
  EXPECT_EQ(caption_fixes, 1);
}

TEST_F(Restore, StoredValuesAreBroughtIntoTheirRanges) {
  window("main", 0, 0, 440, 195);
  Persisted p = default_persisted();
  p.visual = 7;
  p.falloff = 5;
  p.grip = 30;
  p.lang = "EN";
  p.screen = "with space";
  p.kind = 2;
  p.volume = 1.5f;
  p.balance = -0.2f;
  p.entries = {Entry{"/a", "a", 1, EntrySource::Local}, Entry{"/b", "b", 1, EntrySource::Local},
               Entry{"/c", "c", 1, EntrySource::Local}};
  // Three entries have the indices 0 to 2, so 5 points at nothing and must give no current entry,
  // not the last one.
  p.current = 5;
  p.active = 42;  // names no stored list
  p.library = {Node{3, "moja", {}, {}}};
  restore_state(app, p);
  // Repair differs by field: falloff 5 drops to 2 and grip 30 rises to 100, but visual 7 goes back
  // to 0, although 3 is accepted further down.
  EXPECT_EQ(settings->visual.load(), 0);
  EXPECT_EQ(settings->falloff.load(), 2);
  EXPECT_EQ(settings->grip.load(), 100);
  // Language codes are matched by case, so "EN" is refused and "pl" takes its place.
  EXPECT_EQ(settings->lang(), "pl");
  EXPECT_EQ(settings->screen(), "barsFire");
  EXPECT_EQ(volume, 1.5f);
  EXPECT_EQ(balance, -0.2f);
  auto snap = playlist->snapshot();
  EXPECT_EQ(snap.entries.size(), 3u);
  EXPECT_FALSE(snap.current.has_value());
  // The only stored list has the id 3; it is not made active in place of the unknown 42.
  EXPECT_FALSE(library->active_id().has_value());
  ASSERT_EQ(library->view().nodes.size(), 1u);  // the stored tree is kept as it is
  EXPECT_EQ(library->view().nodes[0].id, 3u);

  // The second restore overwrites the repaired values of the first: grip 200 is cut to 150 at the
  // upper end, and values already in range pass unchanged.
  Persisted q = default_persisted();
  q.grip = 200;
  q.lang = "szl";
  q.visual = 3;
  q.screen = "pack_kind";
  restore_state(app, q);
  EXPECT_EQ(settings->grip.load(), 150);
  EXPECT_EQ(settings->lang(), "szl");
  EXPECT_EQ(settings->visual.load(), 3);
  EXPECT_EQ(settings->screen(), "pack_kind");
}

TEST_F(Restore, WithoutTheMainWindowTheSettingsStayUnrestored) {
  Persisted p = default_persisted();
  p.shuffle = true;
  // No main window was opened, so the values are set, but the restored flag, the caption fix and
  // the event are all held back.
  restore_state(app, p);
  EXPECT_TRUE(settings->shuffle.load());  // the values are in place
  EXPECT_FALSE(settings->restored.load());
  EXPECT_EQ(caption_fixes, 0);
  EXPECT_TRUE(fw.emitted().empty());
}

TEST_F(Restore, StoredMainPositionOnAMonitorIsApplied) {
  window("main", 100, 100, 440, 195);
  Persisted p = default_persisted();
  p.main = MainLayout{300, 200};
  restore_state(app, p);
  EXPECT_EQ(fw.window("main")->x, 300);
  EXPECT_EQ(fw.window("main")->y, 200);

  // The window stands at 300, 200 by now, so an x still at 300 shows that the stored position was
  // ignored and not replaced by the starting 100.
  p.main = MainLayout{-5000, -5000};  // on no monitor
  restore_state(app, p);
  EXPECT_EQ(fw.window("main")->x, 300);
}

TEST_F(Restore, MainPageLoadsSendTheSnapshotAgain) {
  // The playlist page gets no snapshot; each load of the main page does, so a reloaded page can
  // catch up.
  on_page_load(app, "playlist");
  EXPECT_TRUE(fw.emitted().empty());
  settings->set_lang("de");
  on_page_load(app, "main");
  on_page_load(app, "main");
  ASSERT_EQ(event_names(), (std::vector<std::string>{"settings:restored", "settings:restored"}));
  EXPECT_NE(fw.emitted()[1].payload.find(R"("lang":"de")"), std::string::npos);
}

TEST_F(Restore, SaveAfterRestoreWritesWhatWasRestored) {
  window("main", 10, 20, 440, 195);
  Persisted p = default_persisted();
  // 12.5 has an exact binary form, so the entry can be compared for equality after its trip
  // through the file.
  p.entries = {Entry{"/a.flac", "a", 12.5, EntrySource::Local}};
  p.current = 0;
  // The id "1" is that of the default list made when no list is stored, which is why the title "x"
  // gives way to that list's name.
  p.favorites = {Favorite{FavoriteSource::Local, "1", "x", std::nullopt}};
  restore_state(app, p);
  save_state(app);
  Persisted s = saved();
  EXPECT_EQ(s.entries, p.entries);
  EXPECT_EQ(s.current, 0u);
  ASSERT_EQ(s.library.size(), 1u);
  EXPECT_EQ(s.library[0].entries, p.entries);  // the default list holds the queue
  ASSERT_EQ(s.favorites.size(), 1u);
  EXPECT_EQ(s.favorites[0].title, "default");  // a local favourite takes its list's name
  EXPECT_EQ(s.main, (MainLayout{10, 20}));
}

TEST_F(Restore, StoredSkinBecomesActiveAndIsSavedAgain) {
  auto skins = std::make_shared<Skins>();
  // The shared fixture registers no Skins, so the skin's part has an owner only from here on.
  app.manage(skins);
  window("main", 0, 0, 440, 195);
  save_state(app);
  EXPECT_EQ(saved().skin, "builtin:classic");
  Persisted p = default_persisted();
  p.skin = "disk:neon";
  restore_state(app, p);
  EXPECT_EQ(skins->active_id(), "disk:neon");
  save_state(app);
  EXPECT_EQ(saved().skin, "disk:neon");
  restore_state(app, default_persisted());  // no stored skin: the active one stays
  EXPECT_EQ(skins->active_id(), "disk:neon");
}
