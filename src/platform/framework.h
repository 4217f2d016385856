#pragma once
// The webview application framework: windows by label, their events, IPC from pages, events to
// pages, monitors, dialogs, single instance and the event loop.
//
// Two implementations: GtkFramework (GTK 3 + WebKitGTK, src/platform/gtk) and FakeFramework
// (src/platform/fake) for unit tests. Program code sees only this interface. The operations pages
// ask of the framework itself are answered over this interface too (page_operations.h).
//
// Threads: the main thread owns every window. Operations marked [main] must be called on the main
// thread (use post_to_main from elsewhere). Operations marked [any] may be called from any thread;
// the window queries among them read a mirror that window events keep current, so they never wait
// for the main thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuvra::platform {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// One monitor, in physical pixels.
struct Monitor {
  std::string name;
  Rect geometry;
  Rect work_area;
  double scale = 1.0;
};

// How a window is created. Sizes are logical pixels; positions are physical pixels.
struct WindowConfig {
  std::string label;
  std::string page = "index.html";
  std::string title;
  double width = 800, height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<int> x, y;  // none: centred on the screen
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool transparent = false;
  bool shadow = true;
  bool skip_taskbar = false;
  bool always_on_top = false;
  bool visible = true;
  bool focus = true;
  bool file_drop = true;
  // The page runs code that is not ours (visualisations): it gets a web process of its own, so a
  // page that hangs there stops no other window, and terminate_page can end it.
  bool own_process = false;
  // The page draws with WebGL or shows video, so its view may composite on the graphics stack;
  // every other page paints on the CPU.
  bool gl = false;
};

// What the mirror knows of a window: outer position and inner size in physical pixels.
struct WindowInfo {
  std::string label;
  int x = 0, y = 0;
  int width = 0, height = 0;            // inner size
  int outer_width = 0, outer_height = 0;
  double scale = 1.0;
  bool visible = false;
  // The window has been on screen at least once: before that its place is only the framework's
  // default spot, not one of its own.
  bool shown = false;
  bool minimized = false;
  bool maximized = false;
  bool fullscreen = false;
  bool focused = false;
  bool decorated = true;
  bool resizable = true;
};

enum class WindowEventKind {
  Moved,           // x, y: new outer position
  Resized,         // width, height: new inner size
  CloseRequested,  // the page or the user asked to close; see Framework::veto_close
  Focused,         // focused: gained (true) or lost (false)
  Destroyed,
  Minimized,       // the window manager iconified the window
  Unminimized,     // it came back from the iconified state
  ScaleChanged,
};

struct WindowEvent {
  std::string label;
  WindowEventKind kind;
  int x = 0, y = 0, width = 0, height = 0;
  bool focused = false;
};

// One IPC call from a page. `reply` must be called exactly once, from any thread.
struct IpcCall {
  std::string window_label;
  std::string command;
  std::string body;      // the argument body as JSON text
  bool raw_body = false; // the page sent bytes, not a JSON object
  std::function<void(bool ok, const std::string& json)> reply;
};

// One item of a page's context menu: a separator, a leaf that answers its id, or a submenu.
struct MenuItem {
  std::string text;
  std::string id;                 // a leaf's answer; its text when the page gave none
  std::optional<bool> checked;    // a check item
  bool enabled = true;
  bool separator = false;
  std::vector<MenuItem> items;    // non-empty: a submenu
};

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct OpenDialogOptions {
  std::string title;
  bool directory = false;
  bool multiple = false;
  std::vector<DialogFilter> filters;
  std::string parent_label;
};

// A navigation that a child view's page asks for, as its filter sees it.
struct ChildNavigation {
  std::string url;
  // The page asked for a new window (a link with a target, window.open): never opened in the view.
  bool new_window = false;
  // The engine ties the navigation to a click or key press of the user, not to the page's script.
  bool user_gesture = false;
  bool redirect = false;
  // Counts the user's presses (buttons and keys) in the view, so that one press can be told from
  // the next; 0 before the first.
  std::uint64_t user_action = 0;
};

// A child web view inside a window (the YouTube web window uses one to show a remote site). It
// runs in a web process of its own and reaches no program command.
struct ChildViewConfig {
  std::string label;          // the child view's own label
  std::string parent_label;   // the window that holds it
  std::string url;            // a remote address
  std::string init_script;    // run at document start of every page of the view
  Rect bounds;                // logical pixels inside the parent
  // Return false to refuse a navigation. A new-window request is refused whatever it answers.
  std::function<bool(const ChildNavigation& navigation)> allow_navigation;
  std::function<void(const std::string& title)> on_title_changed;
};

class Framework {
 public:
  virtual ~Framework() = default;

  // --- threads -----------------------------------------------------------------------------------
  virtual bool on_main_thread() const = 0;                           // [any]
  virtual void post_to_main(std::function<void()> fn) = 0;           // [any]
  // Runs fn on the main thread and waits for it. Never call it while holding a lock that a main
  // thread task may take.
  virtual void run_on_main_sync(std::function<void()> fn) = 0;       // [any, not main]
  // Runs `tick` on the main thread every `period` (the first time one period from now) until it
  // answers false. [main]
  virtual void every(std::chrono::milliseconds period, std::function<bool()> tick) = 0;

  // --- windows -----------------------------------------------------------------------------------
  virtual bool create_window(const WindowConfig& config) = 0;         // [main] false if it exists
  virtual void show(const std::string& label) = 0;                    // [main]
  virtual void hide(const std::string& label) = 0;                    // [main]
  virtual void focus(const std::string& label) = 0;                   // [main]
  virtual void minimize(const std::string& label) = 0;                // [main]
  virtual void unminimize(const std::string& label) = 0;              // [main]
  virtual void toggle_maximize(const std::string& label) = 0;         // [main]
  virtual void set_fullscreen(const std::string& label, bool on) = 0; // [main]
  virtual void set_position(const std::string& label, int x, int y) = 0;          // [main] physical
  virtual void set_size(const std::string& label, double w, double h) = 0;       // [main] logical
  virtual void set_min_size(const std::string& label, double w, double h) = 0;   // [main] logical
  virtual void set_title(const std::string& label, const std::string& title) = 0; // [main]
  virtual void set_background(const std::string& label, uint32_t rgba) = 0;      // [main] tint
  // Asks the window to close: a CloseRequested event goes to the window-event hook first, which
  // may veto it (veto_close); unvetoed, the window is destroyed.
  virtual void request_close(const std::string& label) = 0;           // [main]
  virtual void destroy(const std::string& label) = 0;                 // [main]
  // Ends the web process of a window created with own_process at once: a page that hangs cannot
  // be asked to stop. Windows that share a process are left alone.
  virtual void terminate_page(const std::string& label) = 0;          // [main]
  // Starts a native move of the window by the pointer, measured from `from` (the press, in root
  // coordinates) or from where the pointer is now; `done` runs on the main thread once the drag is
  // over, at once when the button is already up or the window is being dragged already.
  virtual void start_dragging(const std::string& label, std::optional<std::pair<int, int>> from,
                              std::function<void()> done) = 0;        // [main]
  // True while the window follows a drag it started.
  virtual bool dragged(const std::string& label) const = 0;           // [any]
  virtual std::string title(const std::string& label) const = 0;      // [main]
  // The page's own close button, handled like the window manager's close: the window-event hook
  // first (which may veto), then the page is told "nuvra://close-requested" and decides.
  virtual void close_from_page(const std::string& label) = 0;         // [main]
  // Called by the window-event hook while it handles a CloseRequested event.
  virtual void veto_close(const std::string& label) = 0;              // [main]

  virtual std::optional<WindowInfo> window(const std::string& label) const = 0;  // [any] mirror
  virtual std::vector<std::string> labels() const = 0;                           // [any] mirror
  virtual std::vector<Monitor> monitors() const = 0;                             // [any]

  // --- child views -------------------------------------------------------------------------------
  virtual bool create_child_view(const ChildViewConfig& config) = 0;             // [main]
  // Whether the child view exists (it goes with its window).
  virtual bool has_child_view(const std::string& label) const = 0;              // [main]
  // Navigates the child view; false when there is no such view.
  virtual bool load_child(const std::string& label, const std::string& url) = 0;  // [main]
  virtual void eval_in_child(const std::string& label, const std::string& js) = 0;  // [main]
  virtual void set_child_bounds(const std::string& label, Rect bounds) = 0;     // [main]
  virtual void set_child_visible(const std::string& label, bool visible) = 0;   // [main]

  // --- events to pages ---------------------------------------------------------------------------
  // Sends an event with a JSON payload to every window's page, or to one window. [any]
  // The payload is taken over: the whole queue can be hundreds of kilobytes, sent to every page.
  // A burst of large broadcasts of one event may reach the pages as its latest payload only.
  virtual void emit(const std::string& event, std::string payload_json) = 0;
  virtual void emit_to(const std::string& label, const std::string& event,
                       const std::string& payload_json) = 0;
  // Sends one event of a stream to one window's page and runs `handled` on the main thread once
  // the page has run its handlers, or could not (no such window, the page gone). A sender that
  // waits for it sends a page slower than the stream no backlog. [main]
  virtual void emit_to_then(const std::string& label, const std::string& event, const std::string& payload_json,
                            std::function<void()> handled) = 0;
  // Delivers a page's event to every page, or to `target`'s page only, naming the sender. [main]
  virtual void relay_page_event(const std::string& from, const std::optional<std::string>& target,
                                const std::string& event, const std::string& payload_json) = 0;
  // Evaluates a script in a window's page; the result comes back as JSON text (test driver). [main]
  virtual void eval(const std::string& label, const std::string& js,
                    std::function<void(bool ok, const std::string& result)> done) = 0;

  // --- dialogs and desktop -----------------------------------------------------------------------
  // Shows a context menu at (x, y) of the window's page; `done` gets the chosen leaf's id, or none
  // when the menu closed without a choice. [main]
  virtual void popup_menu(const std::string& label, const std::vector<MenuItem>& items, int x, int y,
                          std::function<void(std::optional<std::string> id)> done) = 0;
  // The chosen paths as text (path_to_text), or none when cancelled. [main]
  virtual void open_dialog(const OpenDialogOptions& options,
                           std::function<void(std::optional<std::vector<std::string>>)> done) = 0;
  // Shows the file in the desktop's file manager without waiting for it; false with the cause
  // (when `cause` is given) when no file manager could be asked. [any]
  virtual bool reveal_in_file_manager(const std::string& path, std::string* cause = nullptr) = 0;
  // Hands the address to the desktop's default application for it; false with the cause. [any]
  virtual bool open_uri(const std::string& uri, std::string* cause = nullptr) = 0;

  // --- loop --------------------------------------------------------------------------------------
  // Ends the event loop; run() then returns `code`. [any]
  virtual void exit(int code) = 0;

  // --- hooks, set by the program before the loop runs --------------------------------------------
  std::function<void(IpcCall)> on_command;               // program commands (already gated)
  std::function<void(const WindowEvent&)> on_window_event;
  std::function<void(const std::string& label, const std::string& url)> on_page_load;
  // A window's view has begun to show a new page (a load or a reload committed): whatever the old
  // page asked for is void, and the new page has not run a script yet.
  std::function<void(const std::string& label)> on_new_page;
  // A page emitted an event (page-to-page events are relayed to the pages by the framework itself).
  std::function<void(const std::string& from_label, const std::string& event,
                     const std::string& payload_json)> on_page_event;
  // A native file drop on a window: the file paths as text (path_to_text).
  std::function<void(const std::string& label, const std::vector<std::string>& paths)> on_file_drop;
};

}  // namespace nuvra::platform
