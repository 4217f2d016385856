/*
 * Starts a job's thread and, on failure, gives back the flag its caller claimed, since the body
 * then never runs.
 */
#include "youtube/oauth/job_thread.h"

#include <string>

#include "platform/log.h"
#include "platform/tasks.h"

namespace nuvra::oauth {

bool start_job(std::atomic<bool>* flag, const char* name, const char* log_target, std::function<void()> body) {
  if (tasks::spawn_thread(name, std::move(body))) return true;
  if (flag) flag->store(false);
  log::warn(log_target, std::string("nie mogę uruchomić wątku ") + name);
  return false;
}

}  // namespace nuvra::oauth
