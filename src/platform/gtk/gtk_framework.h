#pragma once
// The framework over GTK 3 and WebKitGTK 4.1. All windows' views share one web context and, but for
// windows that run code that is not ours, one web process; pages come from the program's own scheme; calls from pages arrive through an isolated
// script world (see bridge_scripts.h) and are gated per window label.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/broadcast_pacing.h"
#include "platform/event_parts.h"
#include "platform/framework.h"
#include "platform/page_operations.h"

namespace nuvra::platform {

// What the page scheme serves: plain bytes and a content type, or none (not found).
struct PageFile {
  std::string bytes;
  std::string content_type;
};
using PageSource = std::function<std::optional<PageFile>(const std::string& request_path)>;

inline constexpr const char* kPageScheme = "nuvra-app";

class GtkFramework : public Framework {
 public:
  GtkFramework(PageSource pages, OperationGate gate, std::string version);
  ~GtkFramework() override;

  // Must be called on the main thread after gtk_init (GtkApplication startup).
  void init(GtkApplication* app);

  bool on_main_thread() const override;
  void post_to_main(std::function<void()> fn) override;
  void run_on_main_sync(std::function<void()> fn) override;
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
  void start_dragging(const std::string& label, std::optional<std::pair<int, int>> from,
                      std::function<void()> done) override;
  bool dragged(const std::string& label) const override;
  std::string title(const std::string& label) const override;
  void close_from_page(const std::string& label) override;
  void veto_close(const std::string& label) override;

  std::optional<WindowInfo> window(const std::string& label) const override;
  std::vector<std::string> labels() const override;
  std::vector<Monitor> monitors() const override;

  bool create_child_view(const ChildViewConfig& config) override;
  bool has_child_view(const std::string& label) const override;
  bool load_child(const std::string& label, const std::string& url) override;
  void eval_in_child(const std::string& label, const std::string& js) override;
  void set_child_bounds(const std::string& label, Rect bounds) override;
  void set_child_visible(const std::string& label, bool visible) override;

  void emit(const std::string& event, std::string payload_json) override;
  void emit_to(const std::string& label, const std::string& event,
               const std::string& payload_json) override;
  void emit_to_then(const std::string& label, const std::string& event, const std::string& payload_json,
                    std::function<void()> handled) override;
  void eval(const std::string& label, const std::string& js,
            std::function<void(bool, const std::string&)> done) override;
  void relay_page_event(const std::string& from, const std::optional<std::string>& target,
                        const std::string& event, const std::string& payload_json) override;

  void popup_menu(const std::string& label, const std::vector<MenuItem>& items, int x, int y,
                  std::function<void(std::optional<std::string> id)> done) override;
  void open_dialog(const OpenDialogOptions& options,
                   std::function<void(std::optional<std::vector<std::string>>)> done) override;
  bool reveal_in_file_manager(const std::string& path, std::string* cause = nullptr) override;
  bool open_uri(const std::string& uri, std::string* cause = nullptr) override;
  void exit(int code) override;

  int exit_code() const { return exit_code_; }
  // The X window of a window (test driver: the window manager's tools address windows by it). [any]
  std::optional<unsigned long> native_id(const std::string& label) const;
  // Where a child view lies in its window, in logical pixels, as GTK laid it out; none while the
  // view is not mapped. For the test driver.
  std::optional<Rect> child_allocation(const std::string& label) const;
  // Saves a PNG of the window's page (test driver). [main]
  void snapshot(const std::string& label, const std::string& png_path,
                std::function<void(bool ok, const std::string& error)> done);

  struct Win;
  struct Child;
  struct Drag;

 private:
  friend struct GtkCallbacks;
  Win* find(const std::string& label) const;
  void update_mirror(Win* w);
  // Sends moved and resized events for what changed since the last report. [main]
  void report_geometry(Win* w);
  // A title-bar drag: the window manager moves the window while the primary button is held;
  // `done` runs once the move is over. [main]
  // `from` is the screen point (logical) of the press that began it.
  void drag_window(Win* w, std::optional<std::pair<int, int>> from, std::function<void()> done);
  void end_drag(Win* w);
  // Moves the window now (physical), the mirror with it. [main]
  void move_window(Win* w, int x, int y);
  void send_event(Win* w, const std::string& event, const std::string& payload_json,
                  const std::string& source);
  void send_event(Win* w, const std::string& event, const SharedText& payload_json, const std::string& source,
                  SharedElementsMemo* memo = nullptr);
  void deliver_event(Win* w, EventParts::Delivery delivery);
  // Sends every page what the pacing of large broadcasts holds back, before anything else reaches
  // a page; the timer sends it when its gap ends. [main]
  void send_waiting();
  void time_waiting();
  // The page that made a call: its token and the call's id, which its answer names.
  struct Caller {
    std::string page;
    double id;
  };
  void handle_message(Win* w, Caller from, const std::string& body);
  // Sends a call's answer to the caller's page, in order with the events sent to it. [main]
  void deliver_answer(const std::string& label, const Caller& to, const std::string& envelope);

  // Large broadcasts reach the pages at most once per this gap per event, as the pages draw them.
  BroadcastPacing pacing_{std::chrono::milliseconds(50)};
  guint pacing_timer_ = 0;
  PageSource pages_;
  PageSite site_;
  // Where the next open dialog starts (main thread only).
  std::string last_dialog_folder_;
  std::string dialog_start_folder() const;
  GtkApplication* app_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* first_view_ = nullptr;  // later views are related to it: one web process
  std::thread::id main_id_;
  std::map<std::string, Win*> windows_;  // [main]
  std::map<std::string, Child*> children_;  // [main]

  mutable std::mutex mirror_mutex_;
  std::map<std::string, WindowInfo> mirror_;
  std::map<std::string, unsigned long> native_ids_;
  std::set<std::string> dragged_;
  std::vector<std::string> order_;

  int exit_code_ = 0;
};

}  // namespace nuvra::platform
