#pragma once
// The application handle: what an operation uses to reach windows, events and the registry of
// shared state objects. One App lives for the whole process; tests make their own over the fake
// framework.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

#include "common/json.h"
#include "platform/framework.h"

namespace nuvra {

class App {
 public:
  explicit App(platform::Framework& framework) : fw_(framework) {}
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  platform::Framework& fw() const { return fw_; }

  // --- shared state objects, one per type, registered at start-up and never removed ------------
  template <class T>
  void manage(std::shared_ptr<T> object) {
    std::lock_guard lock(registry_mutex_);
    auto [it, inserted] = registry_.emplace(std::type_index(typeid(T)), std::move(object));
    if (!inserted) registered_twice(typeid(T).name());
  }
  template <class T>
  T* try_state() const {
    std::lock_guard lock(registry_mutex_);
    auto it = registry_.find(std::type_index(typeid(T)));
    return it == registry_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  // The same object held shared, for a thread that may outlive the App.
  template <class T>
  std::shared_ptr<T> shared_state() const {
    std::lock_guard lock(registry_mutex_);
    auto it = registry_.find(std::type_index(typeid(T)));
    return it == registry_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }
  // An object that start-up always registers; a missing one is a programming error.
  template <class T>
  T& state() const {
    T* p = try_state<T>();
    if (!p) not_registered(typeid(T).name());
    return *p;
  }

  // --- events ------------------------------------------------------------------------------------
  // Broadcasts to every window and to the backend's listeners. A failure is logged, never raised.
  void emit(const std::string& event, const Json& payload);
  void emit_to(const std::string& label, const std::string& event, const Json& payload);
  // emit_to for one event of a stream: `handled` runs once the page has taken it (see Framework).
  void emit_to_then(const std::string& label, const std::string& event, const Json& payload,
                    std::function<void()> handled);
  // Backend listeners; they run on the thread that emits. Returns an id for unlisten.
  using Listener = std::function<void(const Json& payload)>;
  int listen(const std::string& event, Listener listener);
  void unlisten(int id);
  // Delivers an event (from a page or the backend) to the backend's listeners only.
  void deliver_to_listeners(const std::string& event, const Json& payload);
  // Some backend listener follows the event (so a payload sent as text needs its Json too).
  bool has_listeners(const std::string& event);

  // --- ports: the one form of an upward call ---------------------------------------------------
  // A port is a struct of std::function members declared by the feature that calls upward; every
  // member starts as a no-op (or the empty answer its comment names). The installer of the
  // feature that answers provides it once, before any window exists:
  //
  //   app.provide(CaptionFixing{.start = [](App& a) { spawn_caption_fix(a); }});  // tags
  //   app.port<CaptionFixing>().start(app);   // the library, anywhere, any thread
  //
  // Without a provider port<P>() gives a default-constructed P, so a feature works before the
  // one above it exists (in tests, or while it is not built yet).
  template <class P>
  void provide(P port) {
    std::lock_guard lock(registry_mutex_);
    auto [it, inserted] =
        ports_.emplace(std::type_index(typeid(P)), std::make_shared<const P>(std::move(port)));
    if (!inserted) provided_twice(typeid(P).name());
  }
  template <class P>
  const P& port() const {
    {
      std::lock_guard lock(registry_mutex_);
      auto it = ports_.find(std::type_index(typeid(P)));
      if (it != ports_.end()) return *static_cast<const P*>(it->second.get());
    }
    static const P none{};
    return none;
  }

 private:
  [[noreturn]] static void registered_twice(const char* type);
  [[noreturn]] static void not_registered(const char* type);
  [[noreturn]] static void provided_twice(const char* type);

  platform::Framework& fw_;
  mutable std::mutex registry_mutex_;
  std::map<std::type_index, std::shared_ptr<void>> registry_;
  std::map<std::type_index, std::shared_ptr<const void>> ports_;

  std::mutex listeners_mutex_;
  int next_listener_ = 1;
  std::map<int, std::pair<std::string, Listener>> listeners_;
};

// How any feature asks for a state save; provided by the state feature.
struct SaveRequests {
  std::function<void()> request = [] {};
};

// Asks for a state save; does nothing while the state feature is not installed.
void request_save(App& app);

}  // namespace nuvra
