/*
 * Finds a track's silence point and level gain and hands them to the engine. A path already in the
 * cache is published on the caller's thread; otherwise a detached thread measures, stores and then
 * publishes. The track generation ties the steps together: a change cancels the measurement, and a
 * late result is not published.
 */
#include "audio/scan/silence_scan.h"

#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "audio/engine/engine_shared.h"
#include "audio/loudness/loudness.h"
#include "platform/log.h"
#include "platform/tasks.h"

namespace nuvra::audio {
namespace {
constexpr const char* kLog = "nuvra_lib::audio::scan";
constexpr float kSilenceThreshold = 0.001f;
}  // namespace

struct ScanCache::Impl {
  mutable std::mutex m;
  std::map<std::string, ScanResult> entries;
};

std::shared_ptr<ScanCache::Impl> ScanCache::make_impl() { return std::make_shared<Impl>(); }

std::optional<ScanResult> ScanCache::find(const std::string& path) const {
  std::lock_guard lock(impl_->m);
  auto it = impl_->entries.find(path);
  if (it == impl_->entries.end()) return std::nullopt;
  return it->second;
}

void ScanCache::put(const std::string& path, ScanResult result) {
  std::lock_guard lock(impl_->m);
  impl_->entries[path] = result;
}

ScanCache& ScanCache::instance() {
  // Never deleted, so a detached scan thread still running at exit does not meet a destroyed
  // cache.
  static ScanCache* cache = new ScanCache();  // lives until the process ends
  return *cache;
}

void publish_scan(EngineShared& sh, std::uint64_t generation, const ScanResult& result) {
  std::lock_guard lock(sh.scan_m);
  // Compared under the lock that also covers the stores, so two publishers cannot mix their
  // values.
  if (sh.track_generation.load() != generation) return;
  sh.silence_frame.store(result.silence_frame);
  if (result.gain && sh.level_match.load()) sh.level_gain.store(*result.gain);
}

void run_scan(const std::string& path, const std::shared_ptr<EngineShared>& shared,
              std::uint64_t generation) {
  EngineShared& sh = *shared;
  Measurement m = measure_track(path, kSilenceThreshold,
                                [&] { return sh.track_generation.load() != generation; });
  // Leaves before put(), so a measurement cut short is not remembered for the path.
  if (m.outcome == MeasureOutcome::Cancelled) return;
  ScanResult result;
  result.silence_frame = m.outcome == MeasureOutcome::Silence ? m.silence_frame : 0;
  if (m.loudness) result.gain = level_gain_for(*m.loudness, m.peak);
  ScanCache::instance().put(path, result);
  publish_scan(sh, generation, result);
}

void start_scan(const std::string& path, const std::shared_ptr<EngineShared>& shared,
                std::uint64_t generation) {
  if (auto known = ScanCache::instance().find(path)) {
    publish_scan(*shared, generation, *known);
    return;
  }
  try {
    // Captured by value: the copies keep the path and the engine state alive after the caller
    // returns.
    std::thread([path, shared, generation] {
      tasks::set_thread_name("nuvra-silence-scan");
      run_scan(path, shared, generation);
    }).detach();
  } catch (const std::system_error& e) {
    // Nothing was cached, so the next start of this path tries again.
    log::warn(kLog, std::string("nie mogę uruchomić przeglądania pliku: ") + e.what());
  }
}

}  // namespace nuvra::audio
