#pragma once
// The stem feature's shared state object and the records it holds.
//
// Locks, always in this order: `request_mutex` (one deconstruct request, a track load's
// follow-up or a job's end at a time), `mutex` (the members below), a CancelSlot's own mutex.
// `throttle_mutex` is never held with `mutex`. `mutex` is never held while the add-on runs,
// while stem files are opened or while the engine's stem slot is changed.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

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

  std::mutex throttle_mutex;
  std::optional<std::chrono::steady_clock::time_point> last_progress;

  deconstruct::Timing timing;
};

}  // namespace nuvra

namespace nuvra::deconstruct {

// The current queue entry; none for an empty queue or an index past its end.
std::optional<CurrentTrack> current_track(App& app);

// The cached capability answer, or a fresh one from a probe (waited for at most
// Timing::probe_wait); none when the add-on is missing or does not answer (logged).
std::optional<PluginInfo> plugin_info(App& app);

}  // namespace nuvra::deconstruct
