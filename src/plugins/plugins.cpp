/*
 * Counts the running programs and marks the change in progress for each add-on id, all under one
 * mutex. Running and Change are the holds handed out for this, and their destructors give them
 * back, so the Plugins object must outlive them. An id's entry is dropped when its last hold goes.
 */
#include "plugins/plugins.h"

namespace nuvra::plugins {

Plugins::Running& Plugins::Running::operator=(Running&& o) noexcept {
  if (this != &o) {
    // The hold kept so far is given back before the new one is taken over; clearing the source's
    // owner below stops a second release.
    if (owner_) owner_->release_run(id_);
    owner_ = o.owner_;
    id_ = std::move(o.id_);
    o.owner_ = nullptr;
  }
  return *this;
}

Plugins::Running::~Running() {
  if (owner_) owner_->release_run(id_);
}

Plugins::Change::~Change() {
  if (owner_) owner_->release_change(id_);
}

bool Plugins::Change::program_running() const {
  std::lock_guard lock(owner_->mutex_);
  auto it = owner_->ids_.find(id_);
  return it != owner_->ids_.end() && it->second.running > 0;
}

Plugins::Running Plugins::run(const std::string& id) {
  std::lock_guard lock(mutex_);
  ++ids_[id].running;
  return Running(this, id);
}

Plugins::Change Plugins::change(const std::string& id) {
  std::unique_lock lock(mutex_);
  // The predicate looks the id up anew on each wake-up, because release_change may have erased the
  // entry meanwhile.
  changed_.wait(lock, [&] { return !ids_[id].changing; });
  ids_[id].changing = true;
  return Change(this, id);
}

void Plugins::release_run(const std::string& id) {
  std::lock_guard lock(mutex_);
  State& s = ids_[id];
  if (s.running > 0) --s.running;
  // The entry stays while a change is under way, as erasing it would lose the `changing` mark and
  // let a second change in.
  if (!s.changing && s.running == 0) ids_.erase(id);
}

void Plugins::release_change(const std::string& id) {
  {
    std::lock_guard lock(mutex_);
    State& s = ids_[id];
    s.changing = false;
    if (s.running == 0) ids_.erase(id);
  }
  // Waiters for different ids share this condition variable, so waking just one could pick a
  // thread whose id is still busy.
  changed_.notify_all();
}

}  // namespace nuvra::plugins
