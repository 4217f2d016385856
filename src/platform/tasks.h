#pragma once
// The program's task runtime: a few worker threads for tasks and a larger blocking pool for work
// that waits on files, decoders or the network. Both run std::function jobs in arrival order.
#include <functional>
#include <string>

namespace nuvra::tasks {

// Starts the pools (idempotent). Until started, spawn() starts the runtime with its defaults.
void start(int workers = 4, int blocking = 16);
// Runs a job on a worker thread.
void spawn(std::function<void()> job);
// Runs a job on the blocking pool.
void spawn_blocking(std::function<void()> job);

// Starts a detached thread with a name; false when it cannot be started. Linux cuts thread names
// at 15 bytes, so logs use the full name that is passed here.
bool spawn_thread(const std::string& name, std::function<void()> body, size_t stack_bytes = 0);

// Sets the calling thread's name (cut to 15 bytes for the kernel).
void set_thread_name(const std::string& name);

}  // namespace nuvra::tasks
