/*
 * Turns event payloads into JSON text for the framework and, for broadcasts, also passes the
 * original Json to the backend listeners; events aimed at one label go to the framework alone.
 * Listeners sit in a map under their own mutex, apart from the one that guards the registry and
 * the ports. Registration mistakes print the type and abort the process.
 */
#include "app/core/app.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/log.h"

namespace nuvra {

void App::registered_twice(const char* type) {
  std::fprintf(stderr, "shared state object registered twice: %s\n", type);
  std::abort();
}
void App::not_registered(const char* type) {
  std::fprintf(stderr, "shared state object not registered: %s\n", type);
  std::abort();
}

void App::provided_twice(const char* type) {
  std::fprintf(stderr, "port provided twice: %s\n", type);
  std::abort();
}

void App::emit(const std::string& event, const Json& payload) {
  std::string text;
  try {
    text = payload.dump();
  } catch (const std::exception& e) {
    log::warn("nuvra_lib", "nie mogę rozgłosić " + event + ": " + e.what());
    // Leaving here means a payload that cannot be dumped reaches neither the windows nor the
    // listeners.
    return;
  }
  fw_.emit(event, std::move(text));
  deliver_to_listeners(event, payload);
}

namespace {
// The payload's text, or nothing (with a warning) when it cannot be written.
std::optional<std::string> event_text(const std::string& event, const Json& payload) {
  try {
    return payload.dump();
  } catch (const std::exception& e) {
    log::warn("nuvra_lib", "nie mogę wysłać " + event + ": " + e.what());
    return std::nullopt;
  }
}
}  // namespace

void App::emit_to(const std::string& label, const std::string& event, const Json& payload) {
  if (auto text = event_text(event, payload)) fw_.emit_to(label, event, *text);
}

void App::emit_to_then(const std::string& label, const std::string& event, const Json& payload,
                       std::function<void()> handled) {
  auto text = event_text(event, payload);
  if (!text) {
    // The callback runs even though nothing was sent, so a stream that waits for it before its
    // next event does not stall.
    if (handled) handled();
    return;
  }
  fw_.emit_to_then(label, event, *text, std::move(handled));
}

int App::listen(const std::string& event, Listener listener) {
  std::lock_guard lock(listeners_mutex_);
  int id = next_listener_++;
  listeners_.emplace(id, std::make_pair(event, std::move(listener)));
  return id;
}

void App::unlisten(int id) {
  std::lock_guard lock(listeners_mutex_);
  listeners_.erase(id);
}

bool App::has_listeners(const std::string& event) {
  std::lock_guard lock(listeners_mutex_);
  for (auto& [id, entry] : listeners_)
    if (entry.first == event) return true;
  return false;
}

void App::deliver_to_listeners(const std::string& event, const Json& payload) {
  std::vector<Listener> matching;
  {
    std::lock_guard lock(listeners_mutex_);
    for (auto& [id, entry] : listeners_)
      if (entry.first == event) matching.push_back(entry.second);
  }
  // The copies run in id order with the mutex released, so a listener may call listen, unlisten or
  // emit without deadlock. One removed after the copying still gets this event.
  for (auto& l : matching) l(payload);
}

void request_save(App& app) {
  app.port<SaveRequests>().request();
}

}  // namespace nuvra
