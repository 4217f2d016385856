/*
 * Stands in for a real window system by keeping windows, child views, events and dialogs as plain
 * records in memory. Calls that change something usually also append to an operation log, so a
 * test can check both the resulting state and what was asked for. One non-recursive mutex guards
 * the records, and callbacks, ticks and posted tasks run after it is released, because they may
 * call straight back into the framework. Queued tasks and timers make no progress by themselves:
 * the test drives them with run_pending and run_timers.
 */
#include "platform/fake/fake_framework.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <iterator>

namespace nuvra::platform {

// The constructing thread becomes the main thread for good. One monitor at scale 1.0 exists from
// the start, so windows can be placed before set_monitors is called.
FakeFramework::FakeFramework() : main_id_(std::this_thread::get_id()) {
  monitors_.push_back(Monitor{"fake-0", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0});
}

bool FakeFramework::on_main_thread() const { return std::this_thread::get_id() == main_id_; }

// Queues the task even when called on the main thread; it runs in a later turn of run_pending,
// after the tasks queued before it.
void FakeFramework::post_to_main(std::function<void()> fn) {
  std::lock_guard lock(m_);
  pending_.push_back(std::move(fn));
}

// On the main thread the task runs in place, since waiting there would block the thread expected
// to drain the queue. From another thread the call blocks until run_pending has run the task, so
// the test must be draining the queue meanwhile.
void FakeFramework::run_on_main_sync(std::function<void()> fn) {
  if (on_main_thread()) {
    fn();
    return;
  }
  // std::function needs a copyable callable and a promise can only be moved, hence the shared
  // pointer.
  auto done = std::make_shared<std::promise<void>>();
  auto fut = done->get_future();
  post_to_main([fn = std::move(fn), done] {
    fn();
    done->set_value();
  });
  fut.wait();
}

// Takes one task at a time and runs it unlocked, so a task may post others. Those run in the same
// call and count too: one queued task that posts a second gives 2.
int FakeFramework::run_pending() {
  int n = 0;
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard lock(m_);
      if (pending_.empty()) break;
      fn = std::move(pending_.front());
      pending_.pop_front();
    }
    fn();
    ++n;
  }
  return n;
}

// The period is ignored; a tick comes due whenever run_timers is called.
void FakeFramework::every(std::chrono::milliseconds, std::function<bool()> tick) {
  std::lock_guard lock(m_);
  timers_.push_back(std::move(tick));
}

int FakeFramework::run_timers() {
  std::vector<std::function<bool()>> due;
  {
    std::lock_guard lock(m_);
    // Emptying the list first lets a tick call every() without touching the vector being walked,
    // and puts the new timer off to the next round.
    due.swap(timers_);
  }
  std::vector<std::function<bool()>> kept;
  for (auto& tick : due)
    if (tick()) kept.push_back(std::move(tick));
  // Surviving timers stay ahead of those started during the round. With three due, one answering
  // false and another starting a new timer, two are kept, one is added and the result is 3.
  std::lock_guard lock(m_);
  // A tick may have started a new timer meanwhile.
  kept.insert(kept.end(), std::make_move_iterator(timers_.begin()), std::make_move_iterator(timers_.end()));
  timers_.swap(kept);
  return static_cast<int>(timers_.size());
}

// Takes no lock itself: the caller must already hold m_, and locking again here would deadlock.
void FakeFramework::record(const std::string& op, const std::string& label) {
  ops_.push_back(Op{op, label});
}

// A label already in use is refused before anything is recorded, so a failed creation leaves no
// "create" in the log.
bool FakeFramework::create_window(const WindowConfig& c) {
  std::lock_guard lock(m_);
  if (windows_.count(c.label)) return false;
  WindowInfo w;
  w.label = c.label;
  // The first monitor's scale applies even when the given position lies on another one.
  const double scale = monitors_.empty() ? 1.0 : monitors_[0].scale;
  w.scale = scale;
  // The configured size is multiplied by the scale and rounded: a width of 800 at scale 1.5 is
  // stored as 1200.
  w.width = static_cast<int>(std::lround(c.width * scale));
  w.height = static_cast<int>(std::lround(c.height * scale));
  w.outer_width = w.width;
  w.outer_height = w.height;
  // Both coordinates are needed; with only one given, the window is centred as if there were none.
  // A given position is taken without scaling.
  if (c.x && c.y) {
    w.x = *c.x;
    w.y = *c.y;
  } else if (!monitors_.empty()) {
    // Centres on the first monitor using the scaled size: 800x600 on the initial 1920x1080 monitor
    // lands at 560, 240.
    w.x = monitors_[0].geometry.x + (monitors_[0].geometry.width - w.width) / 2;
    w.y = monitors_[0].geometry.y + (monitors_[0].geometry.height - w.height) / 2;
  }
  w.visible = c.visible;
  // Unlike visible, this is not cleared by hide: once true, it stays true for the life of the
  // record.
  w.shown = c.visible;
  w.decorated = c.decorations;
  w.resizable = c.resizable;
  windows_[c.label] = w;
  configs_[c.label] = c;
  // The maps sort by label, so creation order is kept separately for labels().
  order_.push_back(c.label);
  record("create", c.label);
  return true;
}

// Generates the methods that differ only in a small change to the window. The operation is logged
// before the lookup, so a call for an unknown label still shows in ops() but changes nothing. The
// cast to void keeps an empty body, as in terminate_page, from leaving w unused. A body may hold
// several statements, but a comma outside parentheses would split the macro's arguments.
#define FAKE_OP(name, body)                      \
  void FakeFramework::name(const std::string& label) { \
    std::lock_guard lock(m_);                    \
    record(#name, label);                        \
    auto it = windows_.find(label);              \
    if (it == windows_.end()) return;            \
    auto& w = it->second;                        \
    (void)w;                                     \
    body;                                        \
  }

FAKE_OP(show, w.visible = true; w.shown = true; w.minimized = false)
FAKE_OP(hide, w.visible = false)
FAKE_OP(focus, w.focused = true)
FAKE_OP(minimize, w.minimized = true)
FAKE_OP(unminimize, w.minimized = false)
FAKE_OP(toggle_maximize, w.maximized = !w.maximized)
FAKE_OP(terminate_page, )
#undef FAKE_OP

void FakeFramework::set_fullscreen(const std::string& label, bool on) {
  std::lock_guard lock(m_);
  // The requested state is part of the logged name, as the log has no field for arguments.
  record(on ? "fullscreen_on" : "fullscreen_off", label);
  if (auto it = windows_.find(label); it != windows_.end()) it->second.fullscreen = on;
}

void FakeFramework::set_position(const std::string& label, int x, int y) {
  std::lock_guard lock(m_);
  record("set_position", label);
  if (auto it = windows_.find(label); it != windows_.end()) {
    it->second.x = x;
    it->second.y = y;
  }
}

// Converts with the scale the window got at creation, so 400 at scale 1.5 becomes 600. No Resized
// event follows; a test that needs one uses inject_event.
void FakeFramework::set_size(const std::string& label, double w, double h) {
  std::lock_guard lock(m_);
  record("set_size", label);
  if (auto it = windows_.find(label); it != windows_.end()) {
    it->second.width = static_cast<int>(std::lround(w * it->second.scale));
    it->second.height = static_cast<int>(std::lround(h * it->second.scale));
    it->second.outer_width = it->second.width;
    it->second.outer_height = it->second.height;
  }
}

// Changes the stored config only; a window already smaller than the new minimum keeps its size.
void FakeFramework::set_min_size(const std::string& label, double w, double h) {
  std::lock_guard lock(m_);
  record("set_min_size", label);
  if (auto it = configs_.find(label); it != configs_.end()) {
    it->second.min_width = w;
    it->second.min_height = h;
  }
}

void FakeFramework::set_title(const std::string& label, const std::string& title) {
  std::lock_guard lock(m_);
  record("set_title", label);
  if (auto it = configs_.find(label); it != configs_.end()) it->second.title = title;
}

// An unknown label gives an empty string, the same answer as a window with an empty title.
std::string FakeFramework::title(const std::string& label) const {
  std::lock_guard lock(m_);
  auto it = configs_.find(label);
  return it == configs_.end() ? "" : it->second.title;
}

// The start position is ignored, and done runs before this call returns.
void FakeFramework::start_dragging(const std::string& label, std::optional<std::pair<int, int>>,
                                   std::function<void()> done) {
  {
    std::lock_guard lock(m_);
    record("start_dragging", label);
  }
  if (done) done();
}

bool FakeFramework::dragged(const std::string& label) const {
  std::lock_guard lock(m_);
  auto it = dragged_.find(label);
  return it != dragged_.end() && it->second;
}

// Marks live apart from the window records, so one can be set for a label that has no window.
void FakeFramework::set_dragged(const std::string& label, bool on) {
  std::lock_guard lock(m_);
  dragged_[label] = on;
}

// Neither resets nor reads the veto flag, unlike request_close, and leaves the window in place.
void FakeFramework::close_from_page(const std::string& label) {
  {
    std::lock_guard lock(m_);
    record("close_from_page", label);
  }
  if (on_window_event) on_window_event(WindowEvent{label, WindowEventKind::CloseRequested});
}

void FakeFramework::relay_page_event(const std::string& from, const std::optional<std::string>& target,
                                     const std::string& event, const std::string& payload_json) {
  std::lock_guard lock(m_);
  // A relayed event for a window that does not exist is dropped, whereas emit_to records its event
  // without checking the label.
  if (target && !windows_.count(*target)) return;
  emitted_.push_back(Emitted{target.value_or(""), event, payload_json, from});
}

// The same answer is given to each menu until set_menu_answer changes it. done must hold a
// function, as it is called without a check.
void FakeFramework::popup_menu(const std::string& label, const std::vector<MenuItem>& items, int, int,
                               std::function<void(std::optional<std::string>)> done) {
  std::optional<std::string> answer;
  {
    std::lock_guard lock(m_);
    record("popup_menu", label);
    menus_.push_back(items);
    answer = menu_answer_;
  }
  done(answer);
}

void FakeFramework::set_menu_answer(std::optional<std::string> id) {
  std::lock_guard lock(m_);
  menu_answer_ = std::move(id);
}

std::vector<std::vector<MenuItem>> FakeFramework::menus() const {
  std::lock_guard lock(m_);
  return menus_;
}
void FakeFramework::set_background(const std::string& label, uint32_t) {
  std::lock_guard lock(m_);
  record("set_background", label);
}

// Clears the veto, asks the hook, then destroys the window unless veto_close was called meanwhile.
// The flag is read as soon as the hook returns, so a veto from a task posted for later does not
// stop this close. With no hook set, the window is destroyed at once.
void FakeFramework::request_close(const std::string& label) {
  {
    std::lock_guard lock(m_);
    record("request_close", label);
    vetoed_ = false;
  }
  if (on_window_event) on_window_event(WindowEvent{label, WindowEventKind::CloseRequested});
  bool vetoed;
  {
    std::lock_guard lock(m_);
    vetoed = vetoed_;
  }
  if (!vetoed) destroy(label);
}

// The label goes only into the log; the flag is shared by all windows and lasts until the next
// request_close.
void FakeFramework::veto_close(const std::string& label) {
  std::lock_guard lock(m_);
  record("veto_close", label);
  vetoed_ = true;
}

// The records go first and the hook is told afterwards, so a handler asking for window(label)
// already gets nothing. Destroying an unknown label is logged but sends no event, so a repeated
// call does not report Destroyed twice.
void FakeFramework::destroy(const std::string& label) {
  bool existed;
  {
    std::lock_guard lock(m_);
    record("destroy", label);
    existed = windows_.erase(label) > 0;
    configs_.erase(label);
    // Only the bounds are erased, which is what makes a child view count as existing. children_
    // keeps its entries as a history of creations.
    for (const auto& c : children_)
      if (c.parent_label == label) child_bounds_.erase(c.label);
    order_.erase(std::remove(order_.begin(), order_.end(), label), order_.end());
  }
  if (existed && on_window_event) on_window_event(WindowEvent{label, WindowEventKind::Destroyed});
}

std::optional<WindowInfo> FakeFramework::window(const std::string& label) const {
  std::lock_guard lock(m_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> FakeFramework::labels() const {
  std::lock_guard lock(m_);
  return order_;
}

std::vector<Monitor> FakeFramework::monitors() const {
  std::lock_guard lock(m_);
  return monitors_;
}

// Existing windows keep their position and scale; only later creations use the new list.
void FakeFramework::set_monitors(std::vector<Monitor> m) {
  std::lock_guard lock(m_);
  monitors_ = std::move(m);
}

// The attempt is logged even when it fails, but only a success reaches children_. The checks are
// the failure switch, a known parent window and a label not in use by a live view.
bool FakeFramework::create_child_view(const ChildViewConfig& config) {
  std::lock_guard lock(m_);
  record("create_child", config.label);
  if (fail_children_ || !windows_.count(config.parent_label) || child_bounds_.count(config.label)) return false;
  children_.push_back(config);
  child_bounds_[config.label] = config.bounds;
  return true;
}
bool FakeFramework::has_child_view(const std::string& label) const {
  std::lock_guard lock(m_);
  return child_bounds_.count(label) > 0;
}
// A load for an unknown view is logged as an operation and answers false, without an entry in
// child_loads().
bool FakeFramework::load_child(const std::string& label, const std::string& url) {
  std::lock_guard lock(m_);
  record("load_child", label);
  if (!child_bounds_.count(label)) return false;
  child_loads_.emplace_back(label, url);
  return true;
}
std::vector<std::pair<std::string, std::string>> FakeFramework::child_loads() const {
  std::lock_guard lock(m_);
  return child_loads_;
}
// The script is kept, not run, and no check is made that the view exists.
void FakeFramework::eval_in_child(const std::string& label, const std::string& js) {
  std::lock_guard lock(m_);
  child_scripts_.emplace_back(label, js);
}
void FakeFramework::set_child_bounds(const std::string& label, Rect bounds) {
  std::lock_guard lock(m_);
  record("child_bounds", label);
  if (auto it = child_bounds_.find(label); it != child_bounds_.end()) it->second = bounds;
}
// Visibility is not stored anywhere; tests can see it only as child_show or child_hide in ops().
void FakeFramework::set_child_visible(const std::string& label, bool visible) {
  std::lock_guard lock(m_);
  record(visible ? "child_show" : "child_hide", label);
}

// The empty target marks a broadcast, and the source keeps its default, "backend".
void FakeFramework::emit(const std::string& event, std::string payload) {
  std::lock_guard lock(m_);
  emitted_.push_back(Emitted{"", event, std::move(payload)});
}
void FakeFramework::emit_to(const std::string& label, const std::string& event,
                            const std::string& payload) {
  std::lock_guard lock(m_);
  emitted_.push_back(Emitted{label, event, payload});
}
void FakeFramework::emit_to_then(const std::string& label, const std::string& event, const std::string& payload,
                                 std::function<void()> handled) {
  {
    std::lock_guard lock(m_);
    emitted_.push_back(Emitted{label, event, payload});
    if (hold_handled_) {
      // The event is already recorded at this point; only the callback is held back. Turning the
      // hold off later does not run it, so finish_handled is still needed.
      held_handled_.push_back(std::move(handled));
      return;
    }
  }
  if (handled) handled();
}
void FakeFramework::hold_handled(bool hold) {
  std::lock_guard lock(m_);
  hold_handled_ = hold;
}
int FakeFramework::finish_handled() {
  std::vector<std::function<void()>> held;
  {
    std::lock_guard lock(m_);
    // Swapped out before running, so a callback that emits again while the hold is on queues for
    // the next finish_handled.
    held.swap(held_handled_);
  }
  for (auto& h : held)
    if (h) h();
  return static_cast<int>(held.size());
}
// There is no page to run a script, so it answers with failure at once. The error is itself JSON
// text, hence the inner quotes.
void FakeFramework::eval(const std::string&, const std::string&,
                         std::function<void(bool, const std::string&)> done) {
  if (done) done(false, "\"no page in the fake framework\"");
}

// The options are recorded in dialogs(), not in ops(). The answer is not used up: it serves each
// dialog until set_dialog_answer replaces it, and is nothing at first.
void FakeFramework::open_dialog(const OpenDialogOptions& options,
                                std::function<void(std::optional<std::vector<std::string>>)> done) {
  std::optional<std::vector<std::string>> answer;
  {
    std::lock_guard lock(m_);
    dialogs_.push_back(options);
    answer = dialog_answer_;
  }
  if (done) done(answer);
}
// A failed launch is not added to revealed(). The cause is written only on failure, and the
// pointer may be null.
bool FakeFramework::reveal_in_file_manager(const std::string& path, std::string* cause) {
  std::lock_guard lock(m_);
  if (!launch_failure_.empty()) {
    if (cause) *cause = launch_failure_;
    return false;
  }
  revealed_.push_back(path);
  return true;
}
bool FakeFramework::open_uri(const std::string& uri, std::string* cause) {
  std::lock_guard lock(m_);
  if (!launch_failure_.empty()) {
    if (cause) *cause = launch_failure_;
    return false;
  }
  uris_.push_back(uri);
  return true;
}
void FakeFramework::fail_launches(std::string cause) {
  std::lock_guard lock(m_);
  launch_failure_ = std::move(cause);
}
// Only stores the code, so the test process carries on; a later call overwrites it.
void FakeFramework::exit(int code) {
  std::lock_guard lock(m_);
  exit_code_ = code;
}

// The record is updated before the hook is called, so a handler reading window() sees the new
// state. Kinds without a case, such as CloseRequested, change no record, and an event for an
// unknown label still reaches the hook.
void FakeFramework::inject_event(const WindowEvent& e) {
  {
    std::lock_guard lock(m_);
    auto it = windows_.find(e.label);
    if (it != windows_.end()) {
      auto& w = it->second;
      switch (e.kind) {
        case WindowEventKind::Moved: w.x = e.x; w.y = e.y; break;
        case WindowEventKind::Resized: w.width = e.width; w.height = e.height; break;
        case WindowEventKind::Focused: w.focused = e.focused; break;
        case WindowEventKind::Minimized: w.minimized = true; break;
        case WindowEventKind::Unminimized: w.minimized = false; break;
        default: break;
      }
    }
  }
  if (on_window_event) on_window_event(e);
}

std::vector<FakeFramework::Emitted> FakeFramework::emitted() const {
  std::lock_guard lock(m_);
  return emitted_;
}
// Clears the events only; the operation log keeps growing.
void FakeFramework::clear_emitted() {
  std::lock_guard lock(m_);
  emitted_.clear();
}
std::vector<FakeFramework::Op> FakeFramework::ops() const {
  std::lock_guard lock(m_);
  return ops_;
}
std::optional<WindowConfig> FakeFramework::config_of(const std::string& label) const {
  std::lock_guard lock(m_);
  auto it = configs_.find(label);
  if (it == configs_.end()) return std::nullopt;
  return it->second;
}
std::optional<int> FakeFramework::exit_code() const {
  std::lock_guard lock(m_);
  return exit_code_;
}
void FakeFramework::set_dialog_answer(std::optional<std::vector<std::string>> paths) {
  std::lock_guard lock(m_);
  dialog_answer_ = std::move(paths);
}
std::vector<OpenDialogOptions> FakeFramework::dialogs() const {
  std::lock_guard lock(m_);
  return dialogs_;
}
std::vector<std::string> FakeFramework::revealed() const {
  std::lock_guard lock(m_);
  return revealed_;
}
std::vector<std::string> FakeFramework::opened_uris() const {
  std::lock_guard lock(m_);
  return uris_;
}
// Lists the views ever created, including those whose window is gone; has_child_view tells whether
// one still exists.
std::vector<ChildViewConfig> FakeFramework::child_views() const {
  std::lock_guard lock(m_);
  return children_;
}
std::optional<Rect> FakeFramework::child_bounds(const std::string& label) const {
  std::lock_guard lock(m_);
  auto it = child_bounds_.find(label);
  if (it == child_bounds_.end()) return std::nullopt;
  return it->second;
}
// Affects later creations only; views that exist stay as they are.
void FakeFramework::fail_child_views(bool fail) {
  std::lock_guard lock(m_);
  fail_children_ = fail;
}
std::vector<std::pair<std::string, std::string>> FakeFramework::child_scripts() const {
  std::lock_guard lock(m_);
  return child_scripts_;
}

}  // namespace nuvra::platform
