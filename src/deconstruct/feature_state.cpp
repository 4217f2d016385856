// The current track and the add-on's capability answer.
#include <future>

#include "app/core/app.h"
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

std::optional<PluginInfo> plugin_info(App& app) {
  auto& d = app.state<Deconstruct>();
  Timing timing;
  {
    std::lock_guard lock(d.mutex);
    if (d.plugin_info) return d.plugin_info;
    timing = d.timing;
  }
  auto addon = installed_plugin(app, true);
  if (!addon) return std::nullopt;
  auto data = stem_data_dir();
  if (!data) return std::nullopt;

  auto reply = std::make_shared<std::promise<Result<Event>>>();
  auto answer = reply->get_future();
  const auto end_at = std::chrono::steady_clock::now() + timing.probe_wait;
  CallLimits limits{.grace = timing.grace, .end_at = end_at};
  if (!tasks::spawn_thread("nuvra-plugin-probe",
                           [exe = addon->executable, dir = *data, reply, limits, running = addon->running]() mutable {
                             probe_plugin_thread(exe, dir, reply, limits, std::move(running));
                           })) {
    log::warn(kLog, kNoAnswerInTime);
    return std::nullopt;
  }
  if (answer.wait_until(end_at) != std::future_status::ready) {
    log::warn(kLog, kNoAnswerInTime);
    return std::nullopt;
  }
  std::optional<Result<Event>> got;
  try {
    got.emplace(answer.get());
  } catch (const std::future_error&) {  // the thread ended without an answer
    log::warn(kLog, kNoAnswerInTime);
    return std::nullopt;
  }
  auto& r = *got;
  if (!r) {
    // The deadline may have ended the child before this wait saw it pass: still a time-out.
    if (r.error() == kNoAnswerInTime) log::warn(kLog, kNoAnswerInTime);
    else log::warn(kLog, "dodatek nie podał swoich możliwości: " + r.error());
    return std::nullopt;
  }
  auto* info = std::get_if<Info>(&*r);
  if (!info) {
    log::warn(kLog, "dodatek odpowiedział nie na temat");
    return std::nullopt;
  }
  std::lock_guard lock(d.mutex);
  d.plugin_info = *info;
  return *info;
}

}  // namespace nuvra::deconstruct
