/*
 * Runs separation jobs on a background thread and switches playback between the decoded track and
 * its stems. `start_job` makes its checks, records the job in the shared `Deconstruct` object and
 * hands a `JobContext` to the thread, where `run_job` calls the add-on, checks the cache entry it
 * left and records the outcome. If the job's track is still the current one, `run_job` then turns
 * the stems on through `apply_stems`, for a split or merge by way of `rebuild_mix`. Progress flows
 * back through `report_progress` to status broadcasts.
 */
#include "deconstruct/jobs.h"

#include <filesystem>
#include <memory>

#include "app/core/app.h"
#include "audio/engine/engine.h"
#include "audio/stems/analysis_samples.h"
#include "deconstruct/addon.h"
#include "deconstruct/cache/analysis_cache.h"
#include "deconstruct/deconstruct.h"
#include "deconstruct/status.h"
#include "platform/log.h"
#include "platform/tasks.h"

namespace nuvra::deconstruct {

namespace {

// Everything the thread needs, moved into it, so the job keeps its track and engine even when the
// user moves on. `app` is a plain reference: the application object must outlive the thread.
struct JobContext {
  App& app;
  JobRequest job;
  std::string track_path;
  std::string engine;
  std::filesystem::path executable;
  std::shared_ptr<CancelSlot> cancel;
  std::shared_ptr<Deconstruct> state;  // kept alive for the thread
  std::shared_ptr<void> running;       // the add-on's folder stays while the job runs
};

// The phase shown from the start of the job until the first progress report replaces it.
const char* first_phase(JobKind k) {
  switch (k) {
    case JobKind::Analyze: return "decode";
    case JobKind::Split: return "split";
    case JobKind::Merge: return "save";
  }
  return "decode";
}

// A null mix takes the stems away from the engine. Call it without `mutex`, which must not be held
// while the engine's stem slot is changed.
void set_engine_stems(App& app, std::shared_ptr<StemMix> mix) {
  if (auto* engine = app.try_state<audio::Engine>()) engine->set_stems(std::move(mix));
}

// Stores each report but broadcasts only some: a new phase at once, further counts at most once
// per `progress_every`. With 200 ms and one phase, reports at 0, 50 and 210 ms, the first of them
// due, are sent at 0 and 210. The two mutexes are taken one after the other, never together.
void report_progress(JobContext& c, std::string phase, std::uint64_t done, std::uint64_t total) {
  auto& d = *c.state;
  bool changed = false;
  {
    std::lock_guard lock(d.mutex);
    if (d.job) {
      changed = d.job->phase != phase;
      d.job->phase = std::move(phase);
      d.job->done = done;
      d.job->total = total;
    }
  }
  if (changed) return broadcast_status(c.app, false);
  bool due = false;
  {
    std::lock_guard lock(d.throttle_mutex);
    const auto now = std::chrono::steady_clock::now();
    if (!d.last_progress || now - *d.last_progress >= d.timing.progress_every) {
      d.last_progress = now;
      due = true;
    }
  }
  if (due) broadcast_status(c.app, false);
}

// After a split or merge of the stems that play: the new entry's mix, with the settings carried
// over by id, by parent (a split stem hands its settings to its sub-groups) or by the first former
// sub-group (a merged stem).
Result<void> rebuild_mix(App& app) {
  auto& d = app.state<Deconstruct>();
  std::optional<CurrentMix> old;
  {
    std::lock_guard lock(d.mutex);
    // Taken out so that `apply_stems` finds no mix to reuse and opens the new entry; `old` keeps
    // the former one alive for its settings. A moved-from optional still counts as filled, hence
    // the `reset`.
    old = std::move(d.mix);
    d.mix.reset();
  }
  // With the decoded track playing, dropping the old mix is enough: the next switch to stems opens
  // the new entry with default settings.
  if (!old || !old->using_stems) return {};
  const auto previous = old->mix->values();
  if (auto r = apply_stems(app, true); !r) return r;
  std::shared_ptr<StemMix> fresh;
  {
    std::lock_guard lock(d.mutex);
    if (d.mix) fresh = d.mix->mix;
  }
  if (!fresh) return {};
  // Splitting `a` at level 0.5 gives `a.1` and `a.2` with parent `a`, and both get 0.5. Merging
  // them back gives `a`, which takes the settings of whichever comes first in the old order. A
  // stem without a match keeps its defaults. The engine may already be playing this mix, which the
  // atomic controls allow.
  for (auto& c : fresh->controls()) {
    const ControlValues* source = nullptr;
    for (const auto& o : previous)
      if (o.def.id == c.def.id) {
        source = &o;
        break;
      }
    if (!source && c.def.parent)
      for (const auto& o : previous)
        if (o.def.id == *c.def.parent) {
          source = &o;
          break;
        }
    // The added dot keeps the search to real sub-groups: `a` matches `a.1` but not `ab.1`.
    if (!source)
      for (const auto& o : previous)
        if (o.def.id.rfind(c.def.id + ".", 0) == 0) {
          source = &o;
          break;
        }
    if (!source) continue;
    c.set_level(source->level);
    c.muted.store(source->muted, std::memory_order_relaxed);
    c.solo.store(source->solo, std::memory_order_relaxed);
  }
  return {};
}

enum class Outcome { Done, Cancelled, Failed };

// A "done" is a success only when the entry it left can be played.
std::optional<std::string> entry_problem(const std::filesystem::path& cache, const std::string& key,
                                         std::optional<std::uint32_t> rate) {
  auto checked = check_cache_entry(cache, key, rate);
  if (checked.entry) return std::nullopt;
  return "dodatek zgłosił koniec, ale zapisane ścieżki nie nadają się do odtwarzania: " +
         (checked.problem.empty() ? std::string("brak meta.json") : checked.problem);
}

// The body of the job thread: do the work without holding a lock, record the outcome, then switch
// playback if it still makes sense. Failures are gathered in `outcome` and `error` instead of
// returning early, so that every path reaches the code that marks the job as ended; otherwise
// `start_job` would refuse all later ones.
void run_job(JobContext c) {
  auto& d = *c.state;
  Timing timing;
  {
    std::lock_guard lock(d.mutex);
    timing = d.timing;
  }
  const auto cache = stem_cache_dir().value_or(std::filesystem::path());
  const auto data = stem_data_dir().value_or(std::filesystem::path());
  Outcome outcome = Outcome::Done;
  std::string error;
  auto progress = [&c](std::string phase, std::uint64_t done, std::uint64_t total) {
    report_progress(c, std::move(phase), done, total);
  };
  CallLimits limits;
  limits.grace = timing.grace;

  // The same key names the entry in the request and in the check afterwards, so both concern the
  // same cache entry.
  const auto key = cache_key(c.track_path, c.engine);
  if (!key) {
    outcome = Outcome::Failed;
    error = "nie mogę odczytać pliku";
  } else if (c.job.kind == JobKind::Analyze) {
    // Decoding gets the cancel slot too, so a job can be stopped before the add-on has been
    // started.
    auto decoded = audio::decode_for_analysis(c.track_path, cache, *c.cancel);
    if (auto* e = std::get_if<Error>(&decoded)) {
      outcome = Outcome::Failed;
      error = e->message;
    } else if (std::holds_alternative<audio::AnalysisCancelled>(decoded)) {
      outcome = Outcome::Cancelled;
    } else {
      const auto& samples = std::get<audio::AnalysisSamples>(decoded);
      AnalyzeRequest req{data, cache, *key, c.track_path, samples.path, samples.sample_rate};
      auto answer = call_plugin(c.executable, req, c.cancel, progress, limits);
      std::error_code ec;
      // The samples file serves this one call, so it goes whatever the answer was. A failed
      // removal is ignored; leftovers are cleared when the feature is installed at the next start.
      std::filesystem::remove(samples.path, ec);
      if (!answer) {
        outcome = Outcome::Failed;
        error = answer.error();
      } else if (auto* done = std::get_if<DoneEvent>(&*answer)) {
        // The mixer plays stem frame n at track frame n: stems at another rate would play at
        // the wrong speed.
        if (done->analysis.sample_rate != samples.sample_rate) {
          outcome = Outcome::Failed;
          error = "dodatek zapisał ścieżki z inną częstotliwością próbkowania (" +
                  std::to_string(done->analysis.sample_rate) + " Hz zamiast " +
                  std::to_string(samples.sample_rate) + " Hz)";
        } else if (auto problem = entry_problem(cache, *key, samples.sample_rate)) {
          outcome = Outcome::Failed;
          error = *problem;
        }
      } else {
        outcome = Outcome::Failed;
        error = "dodatek odpowiedział nie na temat";
      }
    }
  } else {
    PluginRequest req = c.job.kind == JobKind::Split ? PluginRequest(SplitRequest{cache, *key, c.job.id})
                                                     : PluginRequest(MergeRequest{cache, *key, c.job.id});
    // Blocks until the add-on's process has been reaped; `progress` runs on this same thread
    // meanwhile.
    auto answer = call_plugin(c.executable, req, c.cancel, progress, limits);
    if (!answer) {
      outcome = Outcome::Failed;
      error = answer.error();
    } else if (!std::holds_alternative<DoneEvent>(*answer)) {
      outcome = Outcome::Failed;
      error = "dodatek odpowiedział nie na temat";
    } else if (auto problem = entry_problem(cache, *key, track_rate(c.app, c.track_path, *key))) {
      outcome = Outcome::Failed;
      error = *problem;
    }
  }

  // The add-on's child has been reaped: let its folder go before the job is seen to end, so a
  // removal asked for right after the end is not refused as "program running".
  c.running.reset();

  // Held until the function returns, so a request that takes this lock cannot come between the end
  // of the job and the switch to its stems. It must be taken before `mutex`.
  std::lock_guard request(d.request_mutex);
  {
    std::lock_guard lock(d.mutex);
    d.forget_plugin_info();
    if (d.job) {
      d.job->running = false;
      if (outcome == Outcome::Done) {
        d.job->phase = "done";
      } else if (outcome == Outcome::Cancelled) {
        d.job->phase = "cancelled";
      } else {
        d.job->phase = "error";
        d.job->error = error;
      }
    }
  }
  if (outcome == Outcome::Failed) log::warn(kLog, "analiza dekonstrukcji nie powiodła się: " + error);
  broadcast_status(c.app, true);

  // A cancel that arrives after the add-on has finished leaves the job "done" but still prevents
  // the switch to stems.
  if (outcome != Outcome::Done || c.cancel->is_cancelled() || !installed_plugin(c.app)) return;
  const auto now = current_track(c.app);
  // The user has moved to another track: the result stays in the cache, where `apply_stems` can
  // find it later.
  if (!now || now->path != c.track_path) return;
  Result<void> applied;
  if (c.job.kind == JobKind::Analyze) {
    {
      std::lock_guard lock(d.mutex);
      // The path and engine are unchanged after a new analysis, so `apply_stems` would otherwise
      // reuse the mix with the former files open.
      d.mix.reset();
    }
    applied = apply_stems(c.app, true);
  } else {
    applied = rebuild_mix(c.app);
  }
  if (!applied) log::warn(kLog, "nie mogę włączyć ścieżek: " + applied.error());
  broadcast_status(c.app, false);
}

}  // namespace

Result<std::string> require_plugin(App& app) {
  if (!installed_plugin(app)) return fail("dodatek Dekonstrukcja nie jest zainstalowany");
  auto info = plugin_info(app);
  if (!info) return fail("dodatek nie odpowiada");
  return info->engine;
}

Result<void> start_job(App& app, const JobRequest& job) {
  auto addon = installed_plugin(app, true);
  if (!addon) return fail("dodatek Dekonstrukcja nie jest zainstalowany");
  auto info = plugin_info(app, true);
  if (!info) return fail("dodatek nie odpowiada — spróbuj zainstalować go ponownie");
  // Only an analysis needs this; splits and merges of existing stems go ahead.
  if (job.kind == JobKind::Analyze && !info->supported)
    return fail("ten system nie jest wspierany przez silnik separacji");
  auto track = current_track(app);
  if (!track) return fail("nie wybrano utworu");
  if (!track->local()) return fail("analiza działa tylko dla plików z dysku");

  auto state = app.shared_state<Deconstruct>();
  auto slot = std::make_shared<CancelSlot>();
  {
    std::lock_guard lock(state->mutex);
    // Tested and recorded under one lock, so two overlapping requests cannot both start a job.
    if (state->job && state->job->running) return fail("analiza już trwa");
    // A fresh slot for each job: a cancel meant for an earlier one cannot stop this one.
    state->cancel_slot = slot;
    state->job = JobStatus{info->engine, track->path, first_phase(job.kind), 0, 0, std::nullopt, true};
  }
  broadcast_status(app, false);
  JobContext context{app, job, track->path, info->engine, addon->executable, slot, state, addon->running};
  if (!tasks::spawn_thread("nuvra-deconstruct", [c = std::move(context)]() mutable { run_job(std::move(c)); })) {
    // A job that never started must not look alive for ever (it would refuse every later one).
    const std::string text = "nie mogę uruchomić analizy: nie można utworzyć wątku";
    {
      std::lock_guard lock(state->mutex);
      if (state->job) {
        state->job->running = false;
        state->job->phase = "error";
        state->job->error = text;
      }
    }
    return fail(text);
  }
  return {};
}

Result<void> apply_stems(App& app, bool on) {
  auto& d = app.state<Deconstruct>();
  if (!on) {
    bool remove = false;
    {
      std::lock_guard lock(d.mutex);
      // A second "off" finds the flag already cleared and leaves the engine alone.
      if (d.mix && d.mix->using_stems) {
        d.mix->using_stems = false;
        remove = true;
      }
    }
    if (remove) set_engine_stems(app, nullptr);
    return {};
  }
  auto track = current_track(app);
  if (!track) return fail("nie wybrano utworu");
  if (!track->local()) return fail("ścieżki są dostępne tylko dla plików z dysku");
  auto engine_id = require_plugin(app);
  if (!engine_id) return engine_id.take_error();

  std::shared_ptr<StemMix> mix;
  {
    std::lock_guard lock(d.mutex);
    // Reusing the mix keeps its levels, mutes and solos as well as its open files. Another track
    // or another engine id needs a new one.
    if (d.mix && d.mix->track_path == track->path && d.mix->engine == *engine_id) mix = d.mix->mix;
  }
  if (!mix) {
    auto cache = stem_cache_dir();
    if (!cache) return fail("brak katalogu cache");
    auto key = cache_key(track->path, *engine_id);
    if (!key) return fail("nie mogę odczytać pliku");
    auto checked = check_cache_entry(*cache, *key, track_rate(app, track->path, *key));
    if (!checked.entry)
      return fail(checked.problem.empty() ? "ten utwór nie został jeszcze przeanalizowany"
                                          : "zapisane ścieżki nie nadają się do odtwarzania: " + checked.problem);
    auto& entry = checked.entry;
    std::vector<std::filesystem::path> paths;
    // Paths are built in the order of `entry->stems`, because `StemMix::open` pairs the two lists
    // by index.
    for (std::size_t i = 0; i < entry->stems.size(); ++i)
      paths.push_back(stem_path(*cache, *key, entry->generation, i));
    auto opened = StemMix::open(entry->stems, paths, entry->frames);
    if (!opened) return opened.take_error();
    mix = *opened;
  }
  {
    std::lock_guard lock(d.mutex);
    d.mix = CurrentMix{track->path, *engine_id, mix, true};
  }
  // Set before the engine gets the mix: an inactive one leaves blocks untouched, so the decoded
  // track would be heard.
  mix->set_active(true);
  set_engine_stems(app, mix);
  return {};
}

}  // namespace nuvra::deconstruct
