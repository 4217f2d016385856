#pragma once
// The add-ons' shared state object. The add-ons themselves live on disk only; what is kept here is
// which ids are being changed (an install or a removal, one per id at a time) and which add-on
// programs are running, so that neither a removal nor an update pulls a running program's folder
// away. Every member is safe to call from any thread.
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace nuvra::plugins {

class Plugins {
 public:
  // Held while an add-on's program runs. The stem feature takes it BEFORE it looks the add-on up
  // with installed_plugin, and keeps it until the program has ended: from then on no install or
  // removal of that id moves the folder.
  class Running {
   public:
    Running() = default;
    Running(Running&& o) noexcept : owner_(o.owner_), id_(std::move(o.id_)) { o.owner_ = nullptr; }
    Running& operator=(Running&& o) noexcept;
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    ~Running();

   private:
    friend class Plugins;
    Running(Plugins* owner, std::string id) : owner_(owner), id_(std::move(id)) {}
    Plugins* owner_ = nullptr;
    std::string id_;
  };

  // Held by an install or a removal for its whole length; a second change of the same id waits.
  class Change {
   public:
    Change(Change&& o) noexcept : owner_(o.owner_), id_(std::move(o.id_)) { o.owner_ = nullptr; }
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;
    Change& operator=(Change&&) = delete;
    ~Change();

    // True while a program of the id runs; checked right before the folder is moved.
    bool program_running() const;

   private:
    friend class Plugins;
    Change(Plugins* owner, std::string id) : owner_(owner), id_(std::move(id)) {}
    Plugins* owner_;
    std::string id_;
  };

  Running run(const std::string& id);
  Change change(const std::string& id);

 private:
  struct State {
    bool changing = false;
    int running = 0;
  };
  void release_run(const std::string& id);
  void release_change(const std::string& id);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, State> ids_;
};

}  // namespace nuvra::plugins
