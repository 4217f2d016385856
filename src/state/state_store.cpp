#include "state/state_store.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "app/core/app.h"
#include "common/atomic_file.h"
#include "common/strict_json.h"
#include "platform/free_memory.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/tasks.h"
#include "state/watchdog.h"

namespace nuvra {
namespace {

constexpr const char* kTarget = "nuvra_lib::state";

void warn(const std::string& m) { log::warn(kTarget, m); }

// "state.json" → "state.json.broken": the extension becomes "json.broken".
std::string broken_path(const std::string& path) {
  std::filesystem::path p(path);
  p.replace_extension(".json.broken");
  return p.string();
}

// The save itself, with the save lock held: every part copies its values over the last saved
// record, so whatever cannot be read afresh keeps its value from the previous file.
void save_locked(App& app, StateStore* store) {
  auto path = state_path();
  if (!path) return;
  Persisted p = load_state(app);
  for (const auto& part : store->parts)
    if (part.save) part.save(p);
  if (!p.skin) p.skin = "builtin:classic";  // what the skin feature starts with

  auto text = persisted_to_json(p);
  if (!text) {
    warn("nie mogę złożyć stanu do zapisu: " + text.error());
    return;
  }
  if (auto w = write_atomic(*path, *text); !w) {
    warn("nie mogę zapisać " + *path + ": " + w.error());
    return;
  }
  store->writes.fetch_add(1);
}

}  // namespace

StateStore& install_state_store(App& app) {
  auto store = std::make_shared<StateStore>();
  store->spawn_thread = [](const std::string& name, std::function<void()> body) {
    return tasks::spawn_thread(name, std::move(body));
  };
  StateStore& ref = *store;
  app.manage(std::move(store));
  app.manage(std::make_shared<ScreenWatch>());
  app.provide(SaveRequests{[&app] { request_state_save(app); }});
  return ref;
}

void add_state_part(App& app, StatePart part) {
  if (StateStore* store = app.try_state<StateStore>()) store->parts.push_back(std::move(part));
}

std::optional<std::string> state_path() {
  auto dir = paths::roaming_dir();
  if (!dir) return std::nullopt;
  std::error_code ec;
  std::filesystem::create_directories(*dir, ec);
  if (ec) {
    warn("nie mogę utworzyć " + *dir + ": " + ec.message());
    return std::nullopt;
  }
  return *dir + "/state.json";
}

Persisted load_state(App& app) {
  (void)app;
  auto path = state_path();
  if (!path) return default_persisted();
  // A file larger than the reader takes is refused before it is read into memory, and moved
  // aside like any other file that is no state record.
  std::error_code size_ec;
  const std::uintmax_t size = std::filesystem::file_size(*path, size_ec);
  Result<Persisted> parsed =
      fail("text longer than " + std::to_string(kStrictJsonMaxBytes) + " bytes");
  if (size_ec || size <= kStrictJsonMaxBytes) {
    bool missing = false;
    auto text = read_file(*path, &missing);
    if (!text) {
      if (!missing) warn("nie mogę odczytać " + *path + ": " + text.error());
      return default_persisted();
    }
    parsed = parse_persisted(*text);
    if (parsed) return std::move(*parsed);
  }
  const std::string aside = broken_path(*path);
  if (std::rename(path->c_str(), aside.c_str()) == 0) {
    warn("nie rozumiem " + *path + ": " + parsed.error() + " — zaczynam od zera, stary plik w " +
         aside);
  } else {
    std::error_code ec(errno, std::generic_category());
    warn("nie rozumiem " + *path + ": " + parsed.error() + ", nie mogę go odłożyć: " +
         ec.message());
  }
  return default_persisted();
}

namespace {
// One save at a time. A delayed save (unless_exiting) gives way to the final save of the exit: it
// decides under the save lock, which the exit path takes too, so the App stays while it saves.
void save_serialised(App& app, StateStore* store, bool unless_exiting) {
  std::lock_guard lock(store->save_lock);
  if (unless_exiting && store->exiting.load()) return;
  // A save runs on detached threads and on the event loop: whatever goes wrong in a part it
  // gathers is logged here and never reaches the caller.
  try {
    save_locked(app, store);
  } catch (const std::exception& e) {
    warn(std::string("nie mogę złożyć stanu do zapisu: ") + e.what());
  }
  // The save read the old file and wrote the whole state anew: with a long queue that passed
  // through megabytes which its thread's arena would otherwise keep.
  platform::release_free_memory();
}
}  // namespace

void save_state(App& app) {
  StateStore* store = app.try_state<StateStore>();
  if (!store) return;
  save_serialised(app, store, false);
}

void request_state_save(App& app) {
  StateStore* store = app.try_state<StateStore>();
  if (!store) return;
  for (const auto& part : store->parts)
    if (part.on_request) part.on_request();
  if (store->save_pending.exchange(true)) return;
  App* a = &app;
  // The thread may still wait when the program ends: it holds the store shared, and it reaches
  // the App only for a save, which the exit's final save rules out.
  std::shared_ptr<StateStore> held = app.shared_state<StateStore>();
  bool started = store->spawn_thread &&
                 store->spawn_thread("nuvra-save", [a, held] {
                   held->wait_before_save();
                   // Cleared before the save: a request from now on starts a new thread, whose
                   // save waits for the save lock.
                   held->save_pending.store(false);
                   save_serialised(*a, held.get(), true);
                 });
  if (!started) {
    store->save_pending.store(false);
    save_state(app);
  }
}

bool save_before_exit(App& app) {
  StateStore* store = app.try_state<StateStore>();
  if (!store) return false;
  if (store->exiting.exchange(true)) return false;
  save_state(app);
  return true;
}

}  // namespace nuvra
