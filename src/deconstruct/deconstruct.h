#pragma once
// The stem feature's shared state object and the records it holds.
//
// Locks, always in this order: `request_mutex` (one deconstruct request, a track load's
// follow-up or a job's end at a time), `mutex` (the members below), a CancelSlot's own mutex.
// `throttle_mutex` is never held with `mutex`. `mutex` is never held while the add-on runs,
// while stem files are opened or while the engine's stem slot is changed.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "common/json.h"
#include "deconstruct/mixer/stem_mix.h"
#include "deconstruct/plugin/call_plugin.h"
#include "deconstruct/plugin/protocol.h"
#include "playlist/records/entry.h"

namespace nuvra {
class App;
}

namespace nuvra::deconstruct {

using PluginInfo = Info;

struct JobStatus {
  std::string engine;
  std::string path;
  std::string phase;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  std::optional<std::string> error;
  bool running = false;
};
Json to_json(const JobStatus& j);

struct CurrentMix {
  std::string track_path;
  std::string engine;
  std::shared_ptr<StemMix> mix;
  bool using_stems = false;
};

struct CurrentTrack {
  std::string path;
  std::string title;
  double duration = 0;
  EntrySource source = EntrySource::Local;
  bool local() const { return source == EntrySource::Local; }
};

// The waits of the feature; tests shorten them.
struct Timing {
  std::chrono::milliseconds probe_wait{10'000};   // the capability probe's answer
  std::chrono::milliseconds probe_retry{60'000};  // a failed probe is not repeated this long
  std::chrono::milliseconds grace{5'000};         // after "cancel": SIGTERM, then SIGKILL
  std::chrono::milliseconds progress_every{200};  // progress broadcasts within one phase
};

}  // namespace nuvra::deconstruct

namespace nuvra {

class Deconstruct {
 public:
  std::mutex request_mutex;

  std::mutex mutex;
  std::optional<deconstruct::PluginInfo> plugin_info;
  std::optional<deconstruct::JobStatus> job;
  std::optional<deconstruct::CurrentMix> mix;
  std::shared_ptr<deconstruct::CancelSlot> cancel_slot;
  std::optional<bool> auto_apply;  // empty: deconstruct.json not read yet
  // Why the last probe failed, and when: statuses and track loads do not start the add-on again
  // for a while (a hung one would hold each of them for the whole wait).
  std::optional<std::string> probe_failure;
  std::chrono::steady_clock::time_point probe_failed_at;

  // The sample rate of the track file last asked about, by its cache key.
  std::optional<std::pair<std::string, std::uint32_t>> track_rate;

  // Counts track loads, so a load's follow-up that comes late does nothing for a newer track.
  std::atomic<std::uint64_t> loads{0};

  // The capability answer and a remembered failure both go: the next status probes again.
  void forget_plugin_info() {
    plugin_info.reset();
    probe_failure.reset();
  }

  std::mutex throttle_mutex;
  std::optional<std::chrono::steady_clock::time_point> last_progress;

  deconstruct::Timing timing;
};

}  // namespace nuvra

namespace nuvra::deconstruct {

// The current queue entry; none for an empty queue or an index past its end.
std::optional<CurrentTrack> current_track(App& app);

// The cached capability answer, or a fresh one from a probe (waited for at most
// Timing::probe_wait); none when the add-on is missing or does not answer (logged). A failed probe
// is remembered for Timing::probe_retry and answers none meanwhile, unless `retry` (a request of
// the user's own, such as starting an analysis) asks for a new probe at once.
std::optional<PluginInfo> plugin_info(App& app, bool retry = false);

// The sample rate of the track file whose cache key is `key` (probed once per key); none when the
// file cannot be probed.
std::optional<std::uint32_t> track_rate(App& app, const std::string& path, const std::string& key);

}  // namespace nuvra::deconstruct
