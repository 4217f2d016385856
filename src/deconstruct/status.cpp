/*
 * Assembles the JSON snapshot of the stem feature, keeps its one persisted setting, and shows or
 * hides its window. build_status gathers the plugin, track and cache facts first and takes the
 * state mutex only afterwards, to read the job, the mix and the probe failure together;
 * broadcast_status emits that same snapshot. The setting is read from disk on first use and then
 * kept in the shared state under that mutex.
 */
#include "deconstruct/status.h"

#include "app/core/app.h"
#include "common/atomic_file.h"
#include "common/json_writer.h"
#include "common/strict_json.h"
#include "deconstruct/addon.h"
#include "deconstruct/cache/analysis_cache.h"
#include "deconstruct/deconstruct.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "windows/aux_windows.h"
#include "windows/placement.h"
#include "windows/window_hooks.h"
#include "windows/window_ops.h"
#include "windows/window_table.h"

namespace nuvra::deconstruct {

Json build_status(App& app, bool sizes) {
  auto& d = app.state<Deconstruct>();
  // Read before the lock further down: auto_apply_setting takes the same mutex, so calling it with
  // the lock held would lock it twice on one thread.
  const bool auto_apply = auto_apply_setting(app);
  const auto cache = stem_cache_dir();
  const auto addon = installed_plugin(app);
  std::optional<PluginInfo> info;
  if (addon) info = plugin_info(app);
  const auto track = current_track(app);

  Json track_json;
  if (track) {
    Json analysis, problem;
    // A stored analysis is looked up only for a local file with a known engine and a cache folder,
    // since the key is made from the path and the engine. Otherwise both fields stay null.
    if (track->local() && info && cache) {
      if (auto key = cache_key(track->path, info->engine)) {
        auto checked = check_cache_entry(*cache, *key, track_rate(app, track->path, *key));
        if (checked.entry) analysis = to_json(*checked.entry);
        else if (!checked.problem.empty()) problem = checked.problem;
      }
    }
    track_json = Json::object();
    track_json["path"] = track->path;
    track_json["title"] = track->title;
    track_json["local"] = track->local();
    track_json["analysis"] = std::move(analysis);
    // What is wrong with a stored entry that cannot be played; null when it plays or is absent.
    track_json["analysis_error"] = std::move(problem);
  }

  std::lock_guard lock(d.mutex);
  Json mix;
  // The track was read before the lock, so a mix that belongs to another path is left out and
  // reported as null.
  if (d.mix && track && d.mix->track_path == track->path) {
    Json stems = Json::array();
    for (const auto& c : d.mix->mix->values()) stems.push_back(to_json(c));
    mix = Json::object();
    mix["using"] = d.mix->using_stems;
    mix["stems"] = std::move(stems);
  }
  Json s = Json::object();
  s["available"] = true;
  s["window_visible"] = window_visible(app, kWindowLabel);
  if (addon) {
    // Why the add-on gave no capabilities, so the window can say so instead of guessing.
    Json plugin = Json::object();
    plugin["version"] = addon->version;
    plugin["error"] = !info && d.probe_failure ? Json(*d.probe_failure) : Json();
    s["plugin"] = std::move(plugin);
  } else {
    s["plugin"] = Json();
  }
  s["supported"] = info ? info->supported : false;
  s["missing_bytes"] = info ? info->missing_bytes : 0;
  s["auto_apply"] = auto_apply;
  s["track"] = std::move(track_json);
  s["job"] = d.job ? to_json(*d.job) : Json();
  s["mix"] = std::move(mix);
  // Null means not measured, while 0 also stands for a folder whose path is unavailable.
  if (sizes) {
    s["cache_bytes"] = cache ? dir_size(*cache) : 0;
    const auto data = stem_data_dir();
    s["data_bytes"] = data ? dir_size(*data) : 0;
  } else {
    s["cache_bytes"] = Json();
    s["data_bytes"] = Json();
  }
  return s;
}

void broadcast_status(App& app, bool sizes) {
  // build_status has released the mutex by the time the event goes out; callers must not hold it
  // themselves.
  app.emit(kChangedEvent, build_status(app, sizes));
}

std::optional<std::filesystem::path> deconstruct_settings_path() {
  auto d = paths::roaming_dir();
  if (!d) return std::nullopt;
  return std::filesystem::path(*d) / "deconstruct.json";
}

bool load_deconstruct_settings() {
  auto path = deconstruct_settings_path();
  if (!path) return false;
  auto text = read_file(path->string());
  if (!text) return false;
  auto v = parse_strict_json(*text);
  if (!v || !v->is_object()) return false;
  auto it = v->find("auto_apply");
  if (it == v->end()) return false;
  // The type test comes first, so a value such as "yes" or 1 gives false without a conversion
  // being tried.
  return it->is_boolean() && it->get<bool>();
}

bool auto_apply_locked(Deconstruct& d) {
  // A missing or bad file is remembered as false too, so the disk is not read again.
  if (!d.auto_apply) d.auto_apply = load_deconstruct_settings();
  return *d.auto_apply;
}

bool auto_apply_setting(App& app) {
  auto& d = app.state<Deconstruct>();
  std::lock_guard lock(d.mutex);
  return auto_apply_locked(d);
}

void write_deconstruct_settings(bool on) {
  auto path = deconstruct_settings_path();
  if (!path) return;
  std::error_code ec;
  std::filesystem::create_directories(path->parent_path(), ec);
  const std::string bytes = std::string("{\n  \"auto_apply\": ") + (on ? "true" : "false") + "\n}";
  if (auto r = write_atomic(path->string(), bytes); !r)
    log::warn(kLog, "nie mogę zapisać ustawień dekonstrukcji: " + r.error());
}

void show_window(App& app, int mode) {
  const bool visible = window_visible(app, kWindowLabel);
  // Mode 2 on a visible window gives false and hides it; mode 1 on a visible one still shows and
  // focuses it. Values other than 1 and 2 hide.
  const bool show = mode == 1 || (mode == 2 && !visible);
  if (!show) {
    if (window_exists(app, kWindowLabel)) (void)window_hide(app, kWindowLabel);
    return;
  }
  if (!window_exists(app, kWindowLabel)) {
    // Hidden, transparent, undecorated and not maximisable, like every auxiliary window.
    const auto c = aux_window_config({kWindowLabel, "DEKONSTRUKCJA", 460, 520, 380, 360, false});
    bool created = false;
    auto create = [&] { created = app.fw().create_window(c); };
    // On the main thread the call is made directly, because waiting there for the main thread
    // would never end. Elsewhere the wait also keeps the captured locals alive while create runs.
    if (app.fw().on_main_thread())
      create();
    else
      app.fw().run_on_main_sync(create);
    // When creation fails but the window exists by now, both branches are passed over and that
    // window is shown.
    if (created) {
      app.port<SkinEffects>().apply(kWindowLabel);
      // Beside the main window, not over it.
      place_beside_main(app, kWindowLabel, "dekonstrukcji");
    } else if (!window_exists(app, kWindowLabel)) {
      log::warn(kLog, "nie mogę utworzyć okna dekonstrukcji: framework odmówił");
      return;
    }
    (void)window_show(app, kWindowLabel);
    if (created) bring_on_screen(app, {kWindowLabel});
    (void)window_focus(app, kWindowLabel);
    return;
  }
  (void)window_show(app, kWindowLabel);
  (void)window_focus(app, kWindowLabel);
}

}  // namespace nuvra::deconstruct
