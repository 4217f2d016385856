/*
 * Runs jobs on two fixed sets of detached threads, each set fed by its own first-in, first-out
 * queue. The first call that needs the pools creates both at once, and the sizes in force at that
 * moment stay. Work that needs a thread to itself bypasses the queues through spawn_thread.
 */
#include "platform/tasks.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace nuvra::tasks {
namespace {

class Pool {
 public:
  Pool(std::string name, int threads) : name_(std::move(name)) {
    for (int i = 0; i < threads; ++i) {
      std::thread([this] {
        set_thread_name(name_);
        for (;;) {
          std::function<void()> job;
          {
            // The lock covers only taking the job, so other threads can fetch and push while this
            // one runs it.
            std::unique_lock lock(m_);
            cv_.wait(lock, [&] { return !jobs_.empty(); });
            job = std::move(jobs_.front());
            jobs_.pop_front();
          }
          // An exception that leaves a job would end the process, so jobs must handle their own.
          job();
        }
      }).detach();
    }
  }
  void push(std::function<void()> job) {
    {
      std::lock_guard lock(m_);
      jobs_.push_back(std::move(job));
    }
    // Notified after the unlock, so the woken thread need not wait for the mutex.
    cv_.notify_one();
  }

 private:
  std::string name_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
};

std::once_flag g_once;
Pool* g_workers = nullptr;
Pool* g_blocking = nullptr;
int g_nworkers = 4, g_nblocking = 16;

void ensure() {
  std::call_once(g_once, [] {
    // The pools live until the process ends.
    g_workers = new Pool("nuvra-task", g_nworkers);
    g_blocking = new Pool("nuvra-blocking", g_nblocking);
  });
}
}  // namespace

// The sizes count only if this comes before the first spawn; later calls leave the running pools
// as they are.
void start(int workers, int blocking) {
  g_nworkers = workers;
  g_nblocking = blocking;
  ensure();
}
void spawn(std::function<void()> job) {
  ensure();
  g_workers->push(std::move(job));
}
void spawn_blocking(std::function<void()> job) {
  ensure();
  g_blocking->push(std::move(job));
}

void set_thread_name(const std::string& name) {
  // The kernel's limit is 16 bytes with the closing NUL; a longer name would be refused, not cut.
  std::string cut = name.substr(0, 15);
  pthread_setname_np(pthread_self(), cut.c_str());
}

bool spawn_thread(const std::string& name, std::function<void()> body, size_t stack_bytes) {
  struct Start {
    std::string name;
    std::function<void()> body;
  };
  // On the heap because it must outlive this call: the new thread deletes it after the body, or
  // this function does when no thread was created.
  auto* start = new Start{name, std::move(body)};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (stack_bytes) pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t tid;
  int rc = pthread_create(
      &tid, &attr,
      [](void* p) -> void* {
        auto* s = static_cast<Start*>(p);
        set_thread_name(s->name);
        s->body();
        delete s;
        return nullptr;
      },
      start);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete start;
    return false;
  }
  return true;
}

}  // namespace nuvra::tasks
