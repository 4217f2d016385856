#pragma once
// The account jobs (sign-in, list reads, pins) each run on a thread of their own, owned through an
// atomic flag the starting command claimed.
#include <atomic>
#include <functional>

namespace nuvra::oauth {

// Runs `body` on a new thread; when none can be started, clears `flag` (when given), logs the
// warning "nie mogę uruchomić wątku {name}" under `log_target` and answers false.
bool start_job(std::atomic<bool>* flag, const char* name, const char* log_target, std::function<void()> body);

}  // namespace nuvra::oauth
