#pragma once
// The framework for unit tests: windows are records, events are kept in a list, the "main thread"
// is a queue that the test drains with run_pending(). Window-manager behaviour is not simulated;
// tests drive it with inject_event().
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/framework.h"

namespace nuvra::platform {

class FakeFramework : public Framework {
 public:
  struct Emitted {
    std::string target;  // empty for a broadcast
    std::string event;
    std::string payload;
    std::string source = "backend";  // the page that sent a relayed event
  };
  struct Op {
    std::string op, label;
  };

  FakeFramework();

  bool on_main_thread() const override;
  void post_to_main(std::function<void()> fn) override;
  void run_on_main_sync(std::function<void()> fn) override;
  // Kept until the test runs it with run_timers.
  void every(std::chrono::milliseconds period, std::function<bool()> tick) override;

  bool create_window(const WindowConfig& config) override;
  void show(const std::string& label) override;
  void hide(const std::string& label) override;
  void focus(const std::string& label) override;
  void minimize(const std::string& label) override;
  void unminimize(const std::string& label) override;
  void toggle_maximize(const std::string& label) override;
  void set_fullscreen(const std::string& label, bool on) override;
  void set_position(const std::string& label, int x, int y) override;
  void set_size(const std::string& label, double w, double h) override;
  void set_min_size(const std::string& label, double w, double h) override;
  void set_title(const std::string& label, const std::string& title) override;
  void set_background(const std::string& label, uint32_t rgba) override;
  void request_close(const std::string& label) override;
  void destroy(const std::string& label) override;
  void terminate_page(const std::string& label) override;
  // The drag is over at once.
  void start_dragging(const std::string& label, std::optional<std::pair<int, int>> from,
                      std::function<void()> done) override;
  bool dragged(const std::string& label) const override;
  std::string title(const std::string& label) const override;
  // Handed to the window-event hook as a CloseRequested event; nothing else happens.
  void close_from_page(const std::string& label) override;
  void veto_close(const std::string& label) override;

  std::optional<WindowInfo> window(const std::string& label) const override;
  std::vector<std::string> labels() const override;
  std::vector<Monitor> monitors() const override;

  // Fails (false) after fail_child_views(true), as when the engine cannot add the view.
  bool create_child_view(const ChildViewConfig& config) override;
  bool has_child_view(const std::string& label) const override;
  bool load_child(const std::string& label, const std::string& url) override;
  void eval_in_child(const std::string& label, const std::string& js) override;
  void set_child_bounds(const std::string& label, Rect bounds) override;
  void set_child_visible(const std::string& label, bool visible) override;

  void emit(const std::string& event, std::string payload_json) override;
  void emit_to(const std::string& label, const std::string& event,
               const std::string& payload_json) override;
  // Recorded as emit_to; `handled` runs at once unless hold_handled(true), then with finish_handled.
  void emit_to_then(const std::string& label, const std::string& event, const std::string& payload_json,
                    std::function<void()> handled) override;
  void eval(const std::string& label, const std::string& js,
            std::function<void(bool, const std::string&)> done) override;
  void relay_page_event(const std::string& from, const std::optional<std::string>& target,
                        const std::string& event, const std::string& payload_json) override;
  // Answers what set_menu_answer set (none at first) and keeps the items for menus().
  void popup_menu(const std::string& label, const std::vector<MenuItem>& items, int x, int y,
                  std::function<void(std::optional<std::string> id)> done) override;

  void open_dialog(const OpenDialogOptions& options,
                   std::function<void(std::optional<std::vector<std::string>>)> done) override;
  bool reveal_in_file_manager(const std::string& path, std::string* cause = nullptr) override;
  bool open_uri(const std::string& uri, std::string* cause = nullptr) override;
  void exit(int code) override;

  // --- test controls ---
  void set_monitors(std::vector<Monitor> m);
  // Applies a window-manager event to the mirror and hands it to the window-event hook.
  void inject_event(const WindowEvent& e);
  // Runs the tasks posted to the main thread; returns how many ran.
  int run_pending();
  // Runs every timer's tick once, as when one period has gone by; drops those that answer false.
  // Returns how many timers are left.
  int run_timers();
  // While held, the pages "take" no event of emit_to_then until finish_handled runs their handled.
  void hold_handled(bool hold);
  // Runs every held `handled`; returns how many ran.
  int finish_handled();
  std::vector<Emitted> emitted() const;
  void clear_emitted();
  std::vector<Op> ops() const;
  // The creation config; set_min_size updates its minimum size.
  std::optional<WindowConfig> config_of(const std::string& label) const;
  std::optional<int> exit_code() const;
  // What the next open dialog answers.
  void set_dialog_answer(std::optional<std::vector<std::string>> paths);
  std::vector<OpenDialogOptions> dialogs() const;
  void set_menu_answer(std::optional<std::string> id);
  std::vector<std::vector<MenuItem>> menus() const;
  // Marks a window as followed by a drag (dragged()).
  void set_dragged(const std::string& label, bool on);
  std::vector<std::string> revealed() const;
  std::vector<std::string> opened_uris() const;
  // Makes the desktop launches (open_uri, reveal) fail with this cause; empty: they succeed.
  void fail_launches(std::string cause);
  std::vector<ChildViewConfig> child_views() const;
  // The bounds last set for a child view (its creation bounds at first).
  std::optional<Rect> child_bounds(const std::string& label) const;
  void fail_child_views(bool fail);
  // (view, address) of every load_child, in order.
  std::vector<std::pair<std::string, std::string>> child_loads() const;
  std::vector<std::pair<std::string, std::string>> child_scripts() const;

 private:
  void record(const std::string& op, const std::string& label);

  std::thread::id main_id_;
  mutable std::mutex m_;
  std::map<std::string, WindowInfo> windows_;
  std::map<std::string, WindowConfig> configs_;
  std::vector<std::string> order_;
  std::vector<Monitor> monitors_;
  std::deque<std::function<void()>> pending_;
  std::vector<std::function<bool()>> timers_;
  std::vector<Emitted> emitted_;
  bool hold_handled_ = false;
  std::vector<std::function<void()>> held_handled_;
  std::vector<Op> ops_;
  std::optional<int> exit_code_;
  std::optional<std::vector<std::string>> dialog_answer_;
  std::vector<OpenDialogOptions> dialogs_;
  std::optional<std::string> menu_answer_;
  std::vector<std::vector<MenuItem>> menus_;
  std::map<std::string, bool> dragged_;
  std::vector<std::string> revealed_, uris_;
  std::string launch_failure_;
  std::vector<ChildViewConfig> children_;
  std::map<std::string, Rect> child_bounds_;
  bool fail_children_ = false;
  std::vector<std::pair<std::string, std::string>> child_loads_;
  std::vector<std::pair<std::string, std::string>> child_scripts_;
  bool vetoed_ = false;
};

}  // namespace nuvra::platform
