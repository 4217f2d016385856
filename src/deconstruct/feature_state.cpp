// The current track and the add-on's capability answer.
#include <future>

#include "app/core/app.h"
#include "audio/decode/opened_track.h"
#include "deconstruct/addon.h"
#include "deconstruct/cache/analysis_cache.h"
#include "deconstruct/deconstruct.h"
#include "platform/log.h"
#include "platform/tasks.h"
#include "playlist/playlist.h"

namespace nuvra::deconstruct {

Json to_json(const JobStatus& j) {
  Json o = Json::object();
  o["engine"] = j.engine;
  o["path"] = j.path;
  o["phase"] = j.phase;
  o["done"] = j.done;
  o["total"] = j.total;
  o["error"] = j.error ? Json(*j.error) : Json();
  o["running"] = j.running;
  return o;
}

std::optional<CurrentTrack> current_track(App& app) {
  auto* pl = app.try_state<Playlist>();
  if (!pl) return std::nullopt;
  const auto snap = pl->snapshot();
  if (!snap.current || *snap.current >= snap.entries.size()) return std::nullopt;
  const Entry& e = snap.entries[*snap.current];
  return CurrentTrack{e.path, e.title, e.duration, e.source};
}

namespace {

// Returns `nullopt` so that a caller can log, remember the failure and answer none in one
// `return`. It takes `d.mutex` itself, so it must be called without that lock.
std::nullopt_t probe_failed(Deconstruct& d, const std::string& why) {
  log::warn(kLog, why);
  std::lock_guard lock(d.mutex);
  d.probe_failure = why;
  d.probe_failed_at = std::chrono::steady_clock::now();
  return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> track_rate(App& app, const std::string& path, const std::string& key) {
  auto& d = app.state<Deconstruct>();
  {
    std::lock_guard lock(d.mutex);
    // Only one key is held: asking about another track replaces it. A failed probe stores nothing,
    // so the next call tries the file again.
    if (d.track_rate && d.track_rate->first == key) return d.track_rate->second;
  }
  // Probed without the lock, so a slow file does not hold up other users of the state. Two
  // overlapping calls may both probe; the later one to finish is kept.
  auto info = audio::probe_track(path);
  if (!info) return std::nullopt;
  std::lock_guard lock(d.mutex);
  d.track_rate = std::make_pair(key, info->sample_rate);
  return info->sample_rate;
}

std::optional<PluginInfo> plugin_info(App& app, bool retry) {
  auto& d = app.state<Deconstruct>();
  Timing timing;
  {
    std::lock_guard lock(d.mutex);
    if (d.plugin_info) return d.plugin_info;
    timing = d.timing;
    // With the default of 60 s, a failure 20 s ago answers none at once, and one 70 s ago lets a
    // new probe start. `retry` skips only this test, not the cached answer above.
    if (!retry && d.probe_failure && std::chrono::steady_clock::now() - d.probe_failed_at < timing.probe_retry)
      return std::nullopt;
  }
  auto addon = installed_plugin(app, true);
  if (!addon) return std::nullopt;
  auto data = stem_data_dir();
  if (!data) return std::nullopt;

  // Shared with the thread, which may outlive this call: after a time-out its late answer goes
  // into a promise that nobody reads any more.
  auto reply = std::make_shared<std::promise<Result<Event>>>();
  auto answer = reply->get_future();
  // One instant bounds both the add-on's run and the wait below, so time spent starting the thread
  // counts towards the same limit.
  const auto end_at = std::chrono::steady_clock::now() + timing.probe_wait;
  CallLimits limits{.grace = timing.grace, .end_at = end_at};
  if (!tasks::spawn_thread("nuvra-plugin-probe",
                           [exe = addon->executable, dir = *data, reply, limits, running = addon->running]() mutable {
                             probe_plugin_thread(exe, dir, reply, limits, std::move(running));
                           })) {
    return probe_failed(d, kNoAnswerInTime);
  }
  if (answer.wait_until(end_at) != std::future_status::ready) return probe_failed(d, kNoAnswerInTime);
  std::optional<Result<Event>> got;
  try {
    got.emplace(answer.get());
  } catch (const std::future_error&) {  // the thread ended without an answer
    return probe_failed(d, kNoAnswerInTime);
  }
  auto& r = *got;
  if (!r) {
    // The deadline may have ended the child before this wait saw it pass: still a time-out.
    if (r.error() == kNoAnswerInTime) return probe_failed(d, kNoAnswerInTime);
    return probe_failed(d, "dodatek nie podał swoich możliwości: " + r.error());
  }
  auto* info = std::get_if<Info>(&*r);
  if (!info) return probe_failed(d, "dodatek odpowiedział nie na temat");
  // Only a real capability answer gets this far. It also clears the remembered failure.
  std::lock_guard lock(d.mutex);
  d.plugin_info = *info;
  d.probe_failure.reset();
  return *info;
}

}  // namespace nuvra::deconstruct
