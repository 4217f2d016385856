#include "state/watchdog.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "app/core/app.h"
#include "platform/log.h"
#include "platform/tasks.h"
#include "settings/broadcast.h"
#include "settings/hung_visuals.h"
#include "settings/screen_kind.h"
#include "settings/settings.h"

namespace nuvra {
namespace {
constexpr const char* kTarget = "nuvra_lib::state";
}

void ScreenWatch::heartbeat(std::string shown) {
  std::lock_guard lock(m_);
  last_heartbeat_ = now();
  shown_ = is_valid_screen_kind(shown) ? std::move(shown) : std::string();
}

std::string ScreenWatch::shown() const {
  std::lock_guard lock(m_);
  return shown_;
}

void ScreenWatch::forget() {
  std::lock_guard lock(m_);
  last_heartbeat_.reset();
}

ScreenWatch::Clock::duration ScreenWatch::since_heartbeat() {
  std::lock_guard lock(m_);
  const auto t = now();
  if (!last_heartbeat_) last_heartbeat_ = t;
  return t - *last_heartbeat_;
}

std::optional<ScreenWatch::Clock::time_point> ScreenWatch::last() const {
  std::lock_guard lock(m_);
  return last_heartbeat_;
}

bool watch_screen(App& app) {
  ScreenWatch* watch = app.try_state<ScreenWatch>();
  if (!watch) return false;
  auto tube = app.fw().window("tube");
  // Missing, hidden or minimised: nothing to answer for, and the next showing starts afresh.
  if (!tube || !tube->visible || tube->minimized) {
    watch->forget();
    return false;
  }
  if (watch->since_heartbeat() <= watch->allowance) return false;

  log::error(kTarget, "okno ekranu przestało odpowiadać — zamykam tylko to okno");
  const std::string kind = current_screen_kind(app);
  Settings* settings = app.try_state<Settings>();
  if (settings && settings->vis.load()) {
    // Under "random" the window drew a preset it picked itself: that one hung. Listing "random"
    // would refuse the choice for good and leave the culprit in the draw.
    const std::string culprit = kind == "random" ? watch->shown() : kind;
    if (!culprit.empty() && culprit != "random") record_hung_visual(culprit);
    settings->set_screen("random");
    broadcast(app, "screen:kind", Json("random"), "nie mogę rozgłosić rodzaju wizualizacji: ");
  }
  watch->forget();
  // Destroyed, not closed: a hung page cannot answer a close request. Its web process is ended
  // first, or it would spin on with nobody to stop it.
  app.fw().post_to_main([&app] {
    app.fw().terminate_page("tube");
    app.fw().destroy("tube");
  });
  broadcast(app, "tube:hung", Json(kind), "nie mogę zgłosić zawieszenia okna ekranu: ");
  request_save(app);
  return true;
}

void ScreenWatch::stop() {
  {
    std::lock_guard lock(run_m_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void start_screen_watchdog(App& app) {
  ScreenWatch* watch = app.try_state<ScreenWatch>();
  if (!watch || watch->thread_.joinable()) return;
#ifdef NUVRA_TEST_HOOKS
  // End-to-end tests let the passes come quickly.
  if (const char* ms = std::getenv("NUVRA_TEST_WATCHDOG_MS"); ms && std::atoi(ms) > 0)
    watch->interval = std::chrono::milliseconds(std::atoi(ms));
#endif
  App* a = &app;
  try {
    watch->thread_ = std::thread([a, watch] {
      tasks::set_thread_name("nuvra-screen-watchdog");
      std::unique_lock lock(watch->run_m_);
      // Every pause ends early when the program stops; the pass runs without the lock.
      while (!watch->wake_.wait_for(lock, watch->interval, [watch] { return watch->stopping_; })) {
        lock.unlock();
        watch_screen(*a);
        lock.lock();
      }
    });
  } catch (const std::system_error&) {
    // A watchdog that cannot start is no reason to stop the program.
  }
}

void stop_screen_watchdog(App& app) {
  if (ScreenWatch* watch = app.try_state<ScreenWatch>()) watch->stop();
}

void purge_hung_visual(App& app) {
  Settings* settings = app.try_state<Settings>();
  if (!settings) return;
  settings->with_screen([](std::string& kind) {
    auto hung = read_hung_visuals();
    if (std::find(hung.begin(), hung.end(), kind) != hung.end()) kind = "random";
  });
}

}  // namespace nuvra
