/*
 * Fills the callbacks of StateLinks with lambdas, so that saving and restoring reach the live
 * features without holding pointers to them. Each lambda captures the App by reference, which
 * means the App must outlive the links. Values leave through getters that answer nullopt when
 * their feature is absent, and come back through setters that then do nothing. link_features calls
 * one function per feature group; each assigns its own members only and calls no feature yet, so
 * the order of those calls is free.
 */
#include "state/feature_links.h"

#include "app/core/app.h"
#include "audio/engine/engine.h"
#include "library/library.h"
#include "library/library_events.h"
#include "playlist/playlist.h"
#include "skins/skins.h"
#include "tags/write_tags.h"
#include "state/persisted.h"
#include "state/state_store.h"
#include "windows/dock.h"
#include "windows/restore.h"

namespace nuvra {
namespace {

void link_queue(App& app, StateLinks& links) {
  links.queue = [&app]() -> std::optional<QueueState> {
    Playlist* pl = app.try_state<Playlist>();
    if (!pl) return std::nullopt;
    auto snap = pl->try_snapshot();
    // A failed snapshot must not look like an empty queue: an empty QueueState counts as a real
    // value and would replace the stored entries.
    if (!snap) return std::nullopt;
    QueueState q{std::move(snap->entries), std::nullopt};
    if (snap->current) q.current = *snap->current;
    return q;
  };
  links.replace_queue = [&app](std::vector<Entry> entries, std::optional<std::uint64_t> current) {
    Playlist* pl = app.try_state<Playlist>();
    if (!pl) return;
    // Stays empty when no entry was current or the number does not fit. With a 32-bit size_t, a
    // plain cast would turn 4294967296 into 0 and select the first entry.
    std::optional<std::size_t> index;
    // An index beyond size_t cannot be below the number of entries: no current entry.
    if (current && *current <= SIZE_MAX) index = static_cast<std::size_t>(*current);
    pl->replace(std::move(entries), index);
  };
}

void link_library(App& app, StateLinks& links) {
  links.store_playlist = [&app](std::vector<Entry> entries) {
    if (Library* lib = app.try_state<Library>()) lib->store_playlist(std::move(entries));
  };
  links.library = [&app]() -> std::optional<LibraryState> {
    Library* lib = app.try_state<Library>();
    if (!lib) return std::nullopt;
    // Contents that cannot be had answer nullopt as well, the same as an absent library.
    auto data = lib->contents();
    if (!data) return std::nullopt;
    return LibraryState{std::move(data->nodes), std::move(data->favorites), data->active};
  };
  links.restore_library = [&app](const LibraryState& stored, const std::vector<Entry>& queue) {
    if (Library* lib = app.try_state<Library>())
      lib->restore(stored.nodes, stored.active, stored.favorites, queue);
  };
  links.emit_library_changed = [&app] {
    if (app.try_state<Library>()) emit_library_changed(app);
  };
  links.fix_tag_captions = [&app] {
    if (app.try_state<Playlist>()) spawn_caption_fix(app);
  };
}

void link_engine(App& app, StateLinks& links) {
  using audio::Engine;
  links.volume_balance = [&app]() -> std::optional<std::pair<float, float>> {
    Engine* e = app.try_state<Engine>();
    if (!e) return std::nullopt;
    auto s = e->snapshot();
    return std::pair{s.volume, s.balance};
  };
  links.set_volume_balance = [&app](float volume, float balance) {
    if (Engine* e = app.try_state<Engine>()) {
      e->shared()->volume.store(volume);
      e->shared()->balance.store(balance);
    }
  };
  links.eq_state = [&app]() -> std::optional<EqValues> {
    Engine* e = app.try_state<Engine>();
    if (!e) return std::nullopt;
    audio::EqState s = e->eq_state();
    // Filled by position in the member order of EqValues: the engine's bands become frequencies.
    // The three lists share one type, so swapping them would still compile.
    return EqValues{s.on, s.preamp, {s.gains.begin(), s.gains.end()},
                    {s.bands.begin(), s.bands.end()}, {s.qualities.begin(), s.qualities.end()}};
  };
  links.set_eq = [&app](const EqValues& eq) {
    if (Engine* e = app.try_state<Engine>()) {
      // The curve goes in before the switch, so an equaliser turned on here already has its
      // restored values.
      e->set_eq(eq.preamp, eq.gains, eq.frequencies, eq.qualities);
      e->shared()->eq.set_on(eq.on);
    }
  };
  links.set_engine_flags = [&app](bool skip_silence, bool level_match) {
    Engine* e = app.try_state<Engine>();
    if (!e) return;
    // The engine-side effects of skip_silence_set and level_match_set.
    e->shared()->skip_silence.store(skip_silence);
    // Starts the count of silent frames afresh, so frames counted under the earlier setting do not
    // carry over.
    e->shared()->silent_frames.store(0);
    e->shared()->level_match.store(level_match);
    // 1.0 is the neutral factor; without this, a gain from earlier matching would stay stored
    // after the switch goes off. With matching on, the present gain is left alone.
    if (!level_match) e->shared()->level_gain.store(1.0f);
  };
}

void link_skins(App& app, StateLinks& links) {
  links.active_skin_id = [&app]() -> std::optional<std::string> {
    Skins* skins = app.try_state<Skins>();
    if (!skins) return std::nullopt;
    return skins->active_id();
  };
  links.restore_skin = [&app](const std::optional<std::string>& id) {
    Skins* skins = app.try_state<Skins>();
    // A record without a skin id leaves the active skin as it is.
    if (skins && id) skins->set_active_skin_id(*id);
  };
}

void link_windows(App& app, StateLinks& links) {
  links.restore_main_position = [&app](const std::optional<MainLayout>& main) {
    if (app.try_state<Dock>()) restore_main_position(app, main);
  };
  links.reopen_windows = [&app](const Persisted& p) {
    if (app.try_state<Dock>()) restore_windows(app, stored_layouts(p));
  };
}

}  // namespace

StoredLayouts stored_layouts(const Persisted& p) {
  StoredLayouts l;
  l.main = p.main;
  l.playlist = p.playlist;
  l.lyrics = p.lyrics;
  l.shelf = p.shelf;
  l.tube = p.tube;
  l.youtube_web = p.youtube_web;
  l.about = p.about;
  l.eq = p.eq;
  l.turntable = p.turntable;
  l.eq_open = p.eq_open;
  l.turntable_open = p.turntable_open;
  return l;
}

void link_features(App& app, StateLinks& links) {
  link_queue(app, links);
  link_library(app, links);
  link_windows(app, links);
  link_engine(app, links);
  link_skins(app, links);
}

}  // namespace nuvra
