#include "state/state_store.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "app/core/app.h"
#include "common/atomic_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/tasks.h"
#include "settings/language.h"
#include "settings/settings.h"
#include "settings/snapshot.h"
#include "state/capture.h"
#include "state/feature_links.h"
#include "state/watchdog.h"

namespace nuvra {
namespace {

constexpr const char* kTarget = "nuvra_lib::state";

void warn(const std::string& m) { log::warn(kTarget, m); }

// "state.json" → "state.json.broken": the extension becomes "json.broken".
std::string broken_path(const std::string& path) {
  std::filesystem::path p(path);
  p.replace_extension(".json.broken");
  return p.string();
}

// The geometry of every window the file remembers. Windows that do not exist keep `p`'s value.
void capture_windows(const platform::Framework& fw, Persisted& p) {
  auto main = fw.window("main");
  if (!main) return;
  const int x0 = main->x, y0 = main->y;
  p.main = MainLayout{x0, y0};
  if (auto l = capture_layout(fw, x0, y0, "playlist")) p.playlist = as_playlist_layout(*l);
  if (auto l = capture_layout(fw, x0, y0, "lyrics")) p.lyrics = as_playlist_layout(*l);
  if (auto o = capture_offset(fw, x0, y0, "about")) p.about = *o;
  if (auto o = capture_offset(fw, x0, y0, "equalizer")) p.eq = *o;
  if (auto o = capture_offset(fw, x0, y0, "turntable")) p.turntable = *o;
  if (auto l = capture_layout(fw, x0, y0, "library")) p.shelf = *l;
  if (auto l = capture_layout(fw, x0, y0, "tube")) p.tube = *l;
}

void capture_youtube_web(const platform::Framework& fw, Persisted& p) {
  auto main = fw.window("main");
  if (!main) return;
  if (auto l = capture_layout(fw, main->x, main->y, "youtube-web")) p.youtube_web = *l;
}

void capture_settings(const Settings& s, Persisted& p) {
  const SettingsSnapshot snap = take_snapshot(s);
  p.countdown = snap.countdown;
  p.shuffle = snap.shuffle;
  p.repeat = snap.repeat;
  p.visual = snap.visual;
  p.peaks = snap.peaks;
  p.echo = snap.echo;
  p.falloff = snap.falloff;
  p.grip = snap.grip;
  p.round = snap.round;
  p.lang = snap.lang;
  p.skip_silence = s.skip_silence.load();
  p.level_match = s.level_match.load();
  p.crt = s.crt.load();
  p.vis = s.vis.load();
  p.screen = s.screen();
}

// The save itself, with the save lock held.
void save_locked(App& app, StateStore* store) {
  const platform::Framework& fw = app.fw();
  const StateLinks& links = store->links;

  // In full screen the screen window's geometry is the monitor's, not the one to remember: the
  // save keeps the stored layouts and still writes everything else (the final save included).
  auto tube = fw.window("tube");
  const bool tube_fullscreen = tube && tube->fullscreen;

  auto path = state_path();
  if (!path) return;

  std::optional<std::pair<float, float>> levels;
  if (links.volume_balance) levels = links.volume_balance();
  std::optional<QueueState> queue;
  if (links.queue) queue = links.queue();
  // The active list must hold the queue before the library is read below.
  if (queue && links.store_playlist) links.store_playlist(queue->entries);

  // Whatever cannot be read afresh keeps its value from the last saved state.
  Persisted p = load_state(app);
  if (levels) {
    p.volume = levels->first;
    p.balance = levels->second;
  }
  if (queue) {
    p.entries = std::move(queue->entries);
    p.current = queue->current;
  }
  if (!tube_fullscreen) capture_windows(fw, p);
  if (auto w = fw.window("equalizer")) p.eq_open = w->visible;
  if (auto w = fw.window("turntable")) p.turntable_open = w->visible;
  std::optional<EqValues> eq;
  if (links.eq_state) eq = links.eq_state();
  if (eq) {
    p.eq_on = eq->on;
    p.eq_preamp = eq->preamp;
    p.eq_bands = std::move(eq->gains);
    p.eq_frequencies = std::move(eq->frequencies);
    p.eq_qualities = std::move(eq->qualities);
  }
  std::optional<LibraryState> lib;
  if (links.library) lib = links.library();
  if (lib) {
    p.library = std::move(lib->nodes);
    p.favorites = std::move(lib->favorites);
    p.active = lib->active;
  }
  if (Settings* s = app.try_state<Settings>()) capture_settings(*s, p);
  if (!tube_fullscreen) capture_youtube_web(fw, p);
  std::optional<std::string> skin;
  if (links.active_skin_id) skin = links.active_skin_id();
  if (skin)
    p.skin = std::move(skin);
  else if (!p.skin)
    p.skin = "builtin:classic";  // what the skin feature starts with

  auto text = persisted_to_json(p);
  if (!text) {
    warn("nie mogę złożyć stanu do zapisu: " + text.error());
    return;
  }
  if (auto w = write_atomic(*path, *text); !w) {
    warn("nie mogę zapisać " + *path + ": " + w.error());
    return;
  }
  store->writes.fetch_add(1);
}

}  // namespace

StateStore& install_state(App& app) {
  auto store = std::make_shared<StateStore>();
  store->spawn_thread = [](const std::string& name, std::function<void()> body) {
    return tasks::spawn_thread(name, std::move(body));
  };
  link_features(app, store->links);
  StateStore& ref = *store;
  app.manage(std::move(store));
  app.manage(std::make_shared<ScreenWatch>());
  app.request_save_hook = [&app] { request_state_save(app); };
  return ref;
}

std::optional<std::string> state_path() {
  auto dir = paths::roaming_dir();
  if (!dir) return std::nullopt;
  std::error_code ec;
  std::filesystem::create_directories(*dir, ec);
  if (ec) {
    warn("nie mogę utworzyć " + *dir + ": " + ec.message());
    return std::nullopt;
  }
  return *dir + "/state.json";
}

Persisted load_state(App& app) {
  (void)app;
  auto path = state_path();
  if (!path) return default_persisted();
  bool missing = false;
  auto text = read_file(*path, &missing);
  if (!text) {
    if (!missing) warn("nie mogę odczytać " + *path + ": " + text.error());
    return default_persisted();
  }
  auto parsed = parse_persisted(*text);
  if (parsed) return std::move(*parsed);
  const std::string aside = broken_path(*path);
  if (std::rename(path->c_str(), aside.c_str()) == 0) {
    warn("nie rozumiem " + *path + ": " + parsed.error() + " — zaczynam od zera, stary plik w " +
         aside);
  } else {
    std::error_code ec(errno, std::generic_category());
    warn("nie rozumiem " + *path + ": " + parsed.error() + ", nie mogę go odłożyć: " +
         ec.message());
  }
  return default_persisted();
}

namespace {
// One save at a time. A delayed save (unless_exiting) gives way to the final save of the exit: it
// decides under the save lock, which the exit path takes too, so the App stays while it saves.
void save_serialised(App& app, StateStore* store, bool unless_exiting) {
  std::lock_guard lock(store->save_lock);
  if (unless_exiting && store->exiting.load()) return;
  // A save runs on detached threads and on the event loop: whatever goes wrong in a part it
  // gathers is logged here and never reaches the caller.
  try {
    save_locked(app, store);
  } catch (const std::exception& e) {
    warn(std::string("nie mogę złożyć stanu do zapisu: ") + e.what());
  }
}
}  // namespace

void save_state(App& app) {
  StateStore* store = app.try_state<StateStore>();
  if (!store) return;
  save_serialised(app, store, false);
}

void request_state_save(App& app) {
  StateStore* store = app.try_state<StateStore>();
  if (!store) return;
  const StateLinks& links = store->links;
  if (links.queue && links.store_playlist)
    if (auto queue = links.queue()) links.store_playlist(std::move(queue->entries));
  if (store->save_pending.exchange(true)) return;
  App* a = &app;
  // The thread may still wait when the program ends: it holds the store shared, and it reaches
  // the App only for a save, which the exit's final save rules out.
  std::shared_ptr<StateStore> held = app.shared_state<StateStore>();
  bool started = store->spawn_thread &&
                 store->spawn_thread("nuvra-save", [a, held] {
                   held->wait_before_save();
                   // Cleared before the save: a request from now on starts a new thread, whose
                   // save waits for the save lock.
                   held->save_pending.store(false);
                   save_serialised(*a, held.get(), true);
                 });
  if (!started) {
    store->save_pending.store(false);
    save_state(app);
  }
}

bool save_before_exit(App& app) {
  StateStore* store = app.try_state<StateStore>();
  if (!store) return false;
  if (store->exiting.exchange(true)) return false;
  save_state(app);
  return true;
}

}  // namespace nuvra
