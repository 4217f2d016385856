#pragma once
// "state.json": where it lives, how it is read (a broken file is moved aside), how a save gathers
// the running program's state and writes it atomically, the delayed save that gathers a burst of
// requests into one write on the thread "nuvra-save", and the single final save at exit.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <vector>

#include "state/persisted.h"
#include "state/state_part.h"

namespace nuvra {

class App;

class StateStore {
 public:
  // Added by the installers before the event loop runs; read-only afterwards.
  std::vector<StatePart> parts;

  // Held for the whole of a save, so two saves never run at once.
  std::mutex save_lock;
  // True from the request that starts "nuvra-save" until that thread wakes.
  std::atomic<bool> save_pending{false};
  // Set once by whichever exit path comes first; that one saves, the others do not.
  std::atomic<bool> exiting{false};
  // Files written so far (diagnostics and tests).
  std::atomic<int> writes{0};

  // How "nuvra-save" waits before it saves (1 s); tests replace it to hold the thread.
  std::function<void()> wait_before_save = [] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
  };
  // Starts a named detached thread; false when it cannot start.
  std::function<bool(const std::string& name, std::function<void()> body)> spawn_thread;
};

// Registers the StateStore and the ScreenWatch and provides the SaveRequests port, so that
// request_save(app) reaches request_state_save. The features add their parts afterwards.
StateStore& install_state_store(App& app);

// Adds a feature's part to the save and the restore; dropped when the state store is not there.
void add_state_part(App& app, StatePart part);

// The roaming data folder (created first) joined with "state.json"; none when it cannot be made.
std::optional<std::string> state_path();

// The file's record, or default_persisted() when there is no usable file. A file that does not
// parse is moved to "state.json.broken". Logs what went wrong.
Persisted load_state(App& app);

// Gathers the state and writes the file, one save at a time. Nothing is raised to the caller.
void save_state(App& app);

// Runs the parts' on_request (the active list takes the queue) and, unless a save is pending,
// starts "nuvra-save", which
// waits and saves unless the program is exiting. A thread that cannot start: the save runs now.
void request_state_save(App& app);

// The save of the exit paths (`quit`, the main window's close request, the framework's exit
// request): only the first caller saves. Returns whether this call saved.
bool save_before_exit(App& app);

}  // namespace nuvra
