/*
 * Checks a JSON request, carries it out on the shared Deconstruct state, and settles the mix when
 * a track is loaded. parse_request reads just the fields an op needs; handle_request then runs one
 * op at a time under request_mutex. Inside it, d.mutex guards short accesses to the job, the mix
 * and the remembered add-on answer, and it is released before apply_stems is called. A track load
 * takes the same request_mutex, at once if it is free and otherwise on the blocking pool, where a
 * load counter discards outdated work.
 */
#include "deconstruct/request.h"

#include "app/core/app.h"
#include "app/core/decode.h"
#include "audio/engine/engine.h"
#include "deconstruct/addon.h"
#include "deconstruct/cache/analysis_cache.h"
#include "deconstruct/deconstruct.h"
#include "deconstruct/jobs.h"
#include "deconstruct/status.h"
#include "platform/log.h"
#include "platform/tasks.h"

namespace nuvra::deconstruct {

namespace {

constexpr const char* kOps[] = {"status",    "set_auto_apply", "uninstall", "analyze", "cancel",
                                "use_stems", "split",          "merge",     "set_stem", "reset_mix",
                                "clear_cache", "purge_data",   "show",      "hide",    "toggle"};

template <class T>
Result<void> required(const Json& v, const char* key, T& out) {
  // A null counts as present here and goes to the decoder, unlike in optional below. On failure
  // `out` keeps its old value.
  auto it = v.find(key);
  if (it == v.end()) return fail(std::string("missing field `") + key + "`");
  auto r = JsonDecode<T>::decode(*it);
  if (!r) return r.take_error();
  out = std::move(*r);
  return {};
}

template <class T>
Result<void> optional(const Json& v, const char* key, std::optional<T>& out) {
  auto it = v.find(key);
  // A missing key and an explicit null both leave `out` empty, so set_stem does not touch that
  // setting.
  if (it == v.end() || it->is_null()) return {};
  auto r = JsonDecode<T>::decode(*it);
  if (!r) return r.take_error();
  out = std::move(*r);
  return {};
}

// Takes d.mutex itself, so call it without that lock. `and_info` also forgets the add-on's
// remembered answer, for callers that remove the program or its data.
void drop_mix(Deconstruct& d, bool and_info) {
  std::lock_guard lock(d.mutex);
  d.mix.reset();
  if (and_info) d.forget_plugin_info();
}

Result<void> uninstall(App& app, Deconstruct& d) {
  {
    // The lock covers just this check. No analyze, split or merge request can slip in afterwards,
    // because handle_request holds request_mutex until the op ends.
    std::lock_guard lock(d.mutex);
    if (d.job && d.job->running) return fail("poczekaj, aż skończy się analiza");
  }
  // Stems are switched off before their mix is dropped and before the add-on is removed; if
  // switching off fails, both stay as they were.
  if (auto r = apply_stems(app, false); !r) return r;
  drop_mix(d, true);
  show_window(app, 0);
  if (auto r = remove_separation_addon(app); !r) return r;
  broadcast_status(app, true);
  return {};
}

// Deleting the cache under a running job would pull the samples file and the entry away from
// the add-on while it works on them.
Result<void> refuse_while_running(Deconstruct& d) {
  std::lock_guard lock(d.mutex);
  if (d.job && d.job->running) return fail("poczekaj, aż skończy się analiza");
  return {};
}

Result<void> clear_cache(App& app, Deconstruct& d, bool all) {
  if (auto r = refuse_while_running(d); !r) return r;
  if (auto r = apply_stems(app, false); !r) return r;
  drop_mix(d, false);
  if (auto cache = stem_cache_dir()) {
    if (all) {
      remove_cache_path(*cache, std::nullopt);
    } else if (auto track = current_track(app)) {
      // The key needs both the track's path and the engine. With no track, engine or key nothing
      // is deleted, and the request still succeeds.
      if (auto engine = require_plugin(app))
        if (auto key = cache_key(track->path, *engine)) remove_cache_path(*cache, *key);
    }
  }
  broadcast_status(app, true);
  return {};
}

Result<void> purge_data(App& app, Deconstruct& d) {
  if (auto r = refuse_while_running(d); !r) return r;
  if (auto r = apply_stems(app, false); !r) return r;
  // The info request carries the data folder, so an answer obtained before the deletion may no
  // longer hold.
  drop_mix(d, true);
  if (auto cache = stem_cache_dir()) remove_cache_path(*cache, std::nullopt);
  if (auto data = stem_data_dir()) remove_cache_path(*data, std::nullopt);
  broadcast_status(app, true);
  return {};
}

void set_stem(Deconstruct& d, const Request& r) {
  std::shared_ptr<StemMix> mix;
  {
    // The shared pointer is copied under the lock and used after it, so the mix stays alive even
    // if d.mix is reset meanwhile. No mix or an unknown id is not an error; the request simply
    // changes nothing.
    std::lock_guard lock(d.mutex);
    if (d.mix) mix = d.mix->mix;
  }
  if (!mix) return;
  Control* c = mix->find(r.id);
  if (!c) return;
  if (r.level) c->set_level(*r.level);
  // Tests whether the field was sent, not its value: "muted": false still stores false. Relaxed
  // order is enough as long as no other data is published through these flags.
  if (r.muted) c->muted.store(*r.muted, std::memory_order_relaxed);
  if (r.solo) c->solo.store(*r.solo, std::memory_order_relaxed);
}

}  // namespace

Result<Request> parse_request(const Json& v) {
  if (!v.is_object()) return fail("invalid type: " + describe_json(v) + ", expected internally tagged enum Request");
  auto it = v.find("op");
  if (it == v.end()) return fail("missing field `op`");
  if (!it->is_string()) return fail("invalid type: " + describe_json(*it) + ", expected a string");
  Request r;
  r.op = it->get<std::string>();
  bool known = false;
  for (const char* op : kOps) known = known || r.op == op;
  if (!known) return fail("unknown variant `" + r.op + "`");
  // Starts as success, so ops without fields pass. For set_stem each step runs only after the
  // previous one succeeded, so the first error is the one returned.
  Result<void> ok;
  if (r.op == "set_auto_apply" || r.op == "use_stems") ok = required(v, "on", r.on);
  else if (r.op == "split" || r.op == "merge") ok = required(v, "id", r.id);
  else if (r.op == "clear_cache") ok = required(v, "all", r.all);
  else if (r.op == "set_stem") {
    ok = required(v, "id", r.id);
    if (ok) ok = optional(v, "level", r.level);
    if (ok) ok = optional(v, "muted", r.muted);
    if (ok) ok = optional(v, "solo", r.solo);
  }
  if (!ok) return ok.take_error();
  return r;
}

bool answers_with_sizes(const Request& r) {
  return r.op == "status" || r.op == "uninstall" || r.op == "clear_cache" || r.op == "purge_data";
}

Result<void> handle_request(App& app, const Request& r) {
  auto& d = app.state<Deconstruct>();
  std::lock_guard request(d.request_mutex);
  const std::string& op = r.op;
  if (op == "status") return {};
  if (op == "set_auto_apply") {
    std::lock_guard lock(d.mutex);
    (void)auto_apply_locked(d);
    d.auto_apply = r.on;
    write_deconstruct_settings(r.on);
    return {};
  }
  if (op == "uninstall") return uninstall(app, d);
  if (op == "analyze") return start_job(app, {JobKind::Analyze, {}});
  if (op == "split") return start_job(app, {JobKind::Split, r.id});
  if (op == "merge") return start_job(app, {JobKind::Merge, r.id});
  if (op == "cancel") {
    std::lock_guard lock(d.mutex);
    // Without a slot there is nothing to cancel, and the request still succeeds.
    if (d.cancel_slot) cancel_plugin_call(*d.cancel_slot);
    return {};
  }
  if (op == "use_stems") {
    if (auto a = apply_stems(app, r.on); !a) return a;
    broadcast_status(app, false);
    return {};
  }
  if (op == "set_stem") {
    set_stem(d, r);
    return {};
  }
  if (op == "reset_mix") {
    std::lock_guard lock(d.mutex);
    if (d.mix) d.mix->mix->reset();
    return {};
  }
  if (op == "clear_cache") return clear_cache(app, d, r.all);
  if (op == "purge_data") return purge_data(app, d);
  // An op that matches none of these would fall through to success; parse_request has already
  // refused unknown names.
  if (op == "show") show_window(app, 1);
  else if (op == "hide") show_window(app, 0);
  else if (op == "toggle") show_window(app, 2);
  return {};
}

namespace {

// Under the request mutex: forgets the previous track's mix and, with auto-apply on, installs the
// cached stems of the loaded track. `probe`: the add-on may be asked for its capabilities.
void settle_load(App& app, Deconstruct& d, const std::string& path, bool probe) {
  // Done before the auto-apply test, so the previous track's mix goes even when nothing replaces
  // it.
  drop_mix(d, false);
  if (!auto_apply_setting(app)) return;
  std::optional<std::string> engine;
  if (probe) {
    if (auto e = require_plugin(app)) engine = *e;
  } else {
    // Without a probe only an engine already remembered counts; if there is none, the function
    // ends below with just the old mix dropped.
    std::lock_guard lock(d.mutex);
    if (d.plugin_info) engine = d.plugin_info->engine;
  }
  if (!engine) return;
  auto cache = stem_cache_dir();
  auto key = cache_key(path, *engine);
  // The entry is looked up first, so apply_stems runs only for a track with cached stems. Its
  // failure is logged and not returned, since the track itself has loaded.
  if (cache && key && read_cache_entry(*cache, *key))
    if (auto r = apply_stems(app, true); !r) log::warn(kLog, "nie mogę włączyć ścieżek: " + r.error());
}

}  // namespace

void track_loaded(App& app, const std::string& path) {
  auto d = app.shared_state<Deconstruct>();
  if (!d) return;
  // Counted even when request_mutex is busy. If load 5 arrives while the task of load 4 waits,
  // that task sees 5 instead of 4 and returns, leaving the work to the task of load 5.
  const std::uint64_t load = ++d->loads;
  // The load never waits on the add-on. With no request running and the capability answer at
  // hand, the cached stems are in place before the load answers; anything else (waiting for a
  // request, probing the add-on) and the broadcast follow on the blocking pool.
  bool settled = false;
  {
    std::unique_lock request(d->request_mutex, std::try_to_lock);
    if (request.owns_lock()) {
      bool known;
      {
        // Released before settle_load, which takes this mutex again.
        std::lock_guard lock(d->mutex);
        known = d->plugin_info.has_value();
      }
      // None of these cases needs a probe: the answer is known, auto-apply is off, or no add-on is
      // installed. In the last two, settle_load has only the old mix to drop.
      if (known || !auto_apply_setting(app) || !installed_plugin(app)) {
        settle_load(app, *d, path, false);
        settled = true;
      }
    }
  }
  App* handle = &app;
  // The task shares ownership of the state through `d`, but holds the app by plain pointer, so the
  // app must outlive it.
  tasks::spawn_blocking([handle, d, path, load, settled] {
    std::lock_guard request(d->request_mutex);
    if (d->loads.load() != load) return;  // a newer track has been loaded meanwhile
    if (!settled) settle_load(*handle, *d, path, true);
    broadcast_status(*handle, false);
  });
}

void deconstruct_installed(App& app) {
  auto& d = app.state<Deconstruct>();
  {
    std::lock_guard lock(d.mutex);
    // The remembered answer may come from an earlier add-on, so it is dropped before the status is
    // broadcast.
    d.forget_plugin_info();
  }
  show_window(app, 1);
  broadcast_status(app, true);
}

}  // namespace nuvra::deconstruct
