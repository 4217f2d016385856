#pragma once
// One conversation with the separation add-on: start its program as a child process with three
// pipes, write the request line, read event lines until its output ends, reap it. The error
// output is logged by a detached thread of its own, to its end, so the child never blocks on it.
//
// Children never run away: a cancelled call writes "cancel" to the add-on, then ends it with
// SIGTERM after the grace period and with SIGKILL after a second one; a call with an end instant
// (the capability probe) does the same from that instant; a broken conversation (unreadable or
// endless output) ends the child at once. Every child is reaped before call_plugin returns, and
// with it goes whatever it left in its group or holding its pipes.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "audio/stems/cancel_slot.h"
#include "common/result.h"
#include "deconstruct/plugin/protocol.h"
#include "platform/child_process.h"

namespace nuvra::deconstruct {

inline constexpr const char* kLog = "nuvra_lib::deconstruct";
// An output line longer than this ends the conversation.
inline constexpr std::size_t kMaxEventLine = std::size_t{16} << 20;
// The result of a call whose child was ended at its end instant without a final answer.
inline constexpr const char* kNoAnswerInTime = "dodatek nie odpowiedział na czas";

// The cancel handle of one job: the cancelled flag (polled by the decoder of the samples file
// too) and the input pipe of the add-on that runs for the job, if any.
struct CancelSlot : audio::CancelSlot {
  std::mutex mutex;
  platform::UniqueFd input;
  // When the flag was set (steady clock, ns since its epoch); 0 while not cancelled.
  std::atomic<std::int64_t> cancelled_at{0};
};

// Sets the flag and writes "cancel" to a running add-on; never fails.
void cancel_plugin_call(CancelSlot& slot);

using Progress = std::function<void(std::string phase, std::uint64_t done, std::uint64_t total)>;

struct CallLimits {
  // After "cancel" (or after `end_at`) the add-on gets this long before SIGTERM, and as long
  // again before SIGKILL.
  std::chrono::milliseconds grace{5000};
  std::optional<std::chrono::steady_clock::time_point> end_at;
  // Once the child has ended, its output is read this long more at most: something it started
  // in a session of its own may hold the pipe open long after.
  std::chrono::milliseconds drain{500};
};

// The add-on's last "info" or "done" event, or the error text; kNoAnswerInTime when the end
// instant ended the child before it gave a final answer (however its exit was seen).
Result<Event> call_plugin(const std::filesystem::path& executable, const PluginRequest& request,
                          const std::shared_ptr<CancelSlot>& cancel, const Progress& progress,
                          const CallLimits& limits = {});

// Logs each error-output line: "ERROR x", "WARN x", "INFO x" at that level, anything else at
// debug; invalid UTF-8 is replaced, over-long lines are cut. Returns when the pipe ends.
void drain_plugin_stderr(platform::UniqueFd pipe);

// The capability probe's thread: one "info" conversation whose child is ended at `end_at`,
// answered through `reply` (dropped when nobody waits any more). `hold` (the add-on's folder
// kept while its program runs) is let go once the child is reaped, before the answer is sent,
// so whoever has the answer may remove the add-on at once.
void probe_plugin_thread(std::filesystem::path executable, std::filesystem::path data_dir,
                         std::shared_ptr<std::promise<Result<Event>>> reply, CallLimits limits,
                         std::shared_ptr<void> hold = nullptr);

}  // namespace nuvra::deconstruct
