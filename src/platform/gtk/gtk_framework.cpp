#include "platform/gtk/gtk_framework.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <future>
#include <string_view>
#include <tuple>
#include <utility>

#include <nlohmann/json.hpp>

#include "common/json.h"
#include "common/path_text.h"
#include "common/strict_json.h"
#include "platform/gtk/bridge_recorder.h"
#include "platform/gtk/bridge_scripts.h"
#include "platform/gtk/gl_adapter.h"
#include "platform/gtk/window_manager_x11.h"
#include "platform/log.h"

namespace nuvra::platform {

using nlohmann::json;

struct GtkFramework::Win {
  GtkFramework* fw;
  std::string label;
  WindowConfig config;
  GtkWidget* window = nullptr;
  GtkWidget* overlay = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* ucm = nullptr;
  bool vetoed = false;
  bool in_close = false;
  bool minimized = false, maximized = false, fullscreen = false, focused = false;
  bool close_pending = false;  // the page was asked whether the window may close
  // The program or the window's page asked for full screen (the window manager may put a window
  // there on its own too).
  bool fullscreen_asked = false;
  // Until the window manager has placed and shown the window, the server knows no true position
  // for it (a window being reparented reads as (0, 0)): the position asked for stands in.
  bool mapped = false;
  bool shown_once = false;  // mapped at least once
  std::optional<std::pair<int, int>> planned{};  // physical
  // The geometry last reported to the hook and the page: a moved or resized event goes out
  // whenever the window's real geometry differs from it, whoever refreshed the mirror meanwhile.
  bool reported = false;
  int reported_x = 0, reported_y = 0, reported_width = 0, reported_height = 0;
  // The title-bar drag that runs, and a move asked for meanwhile (applied when it ends: the
  // window manager would put the window back under the pointer at the end of its move).
  Drag* drag = nullptr;
  std::optional<std::pair<int, int>> held_move{};  // physical
  // The last press of the primary button in the view as this thread saw it: where the pointer
  // (logical) and the window (physical) were, and where the button came up again. A drag that is
  // handed over only after the button is up again (a busy machine answers the page late) is
  // finished from these.
  struct Press {
    int x_root = 0, y_root = 0;
    int window_x = 0, window_y = 0;
    std::optional<std::pair<int, int>> release{};
  };
  std::optional<Press> press{};
  // The texts of the large payloads the page holds, which the next ones build on.
  EventParts parts{};
};

struct GtkFramework::Drag {
  Win* w;
  std::function<void()> done;
  bool released = false;
  int ticks = 0;
  guint source = 0;
  // A drag whose button was up before it was handed over: the window is moved by the pointer's
  // way from the press to the release, here, and the window manager has no part in it.
  bool late = false;
  std::optional<std::pair<int, int>> target{};  // physical
  // Where the move is measured from, and where the pointer was when the button was first seen up
  // (logical).
  std::pair<int, int> from{};
  std::optional<std::pair<int, int>> release_at{};
};

struct GtkFramework::Child {
  GtkFramework* fw;
  ChildViewConfig config;
  WebKitWebView* view = nullptr;
  std::uint64_t user_action = 0;  // presses of the user in the view
  GtkWidget* overlay = nullptr;   // the parent window's; cleared when it goes first
  gulong place_handler = 0;
};

namespace {

// The top-left corner of a window of the given logical size centred on the primary monitor's
// work area (the first monitor when none is primary).
void centred_position(int width, int height, int* x, int* y) {
  *x = *y = 0;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  GdkMonitor* m = gdk_display_get_primary_monitor(display);
  if (!m && gdk_display_get_n_monitors(display) > 0) m = gdk_display_get_monitor(display, 0);
  if (!m) return;
  GdkRectangle wa;
  gdk_monitor_get_workarea(m, &wa);
  *x = wa.x + (wa.width - width) / 2;
  *y = wa.y + (wa.height - height) / 2;
}

int to_physical(double logical, double scale) {
  double v = std::round(logical * scale);
  if (!(v == v)) return 0;
  if (v > 1e9) return 1000000000;
  if (v < -1e9) return -1000000000;
  return static_cast<int>(v);
}

std::string reply_envelope(bool ok, const std::string& json_text) {
  // json_text is already JSON (a value on success, a JSON string on failure).
  if (ok) return std::string("{\"ok\":true,\"value\":") + (json_text.empty() ? "null" : json_text) + "}";
  return std::string("{\"ok\":false,\"error\":") + json_text + "}";
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
  return s;
}

// The command a message names at its top level, found without building the message: used only to
// name the command in the answer to a message the strict reader refused.
std::string command_of(const std::string& body) {
  struct Finder : nlohmann::json_sax<json> {
    int depth = 0;
    bool at_cmd = false;
    std::string command;
    bool value() {
      at_cmd = false;
      return true;
    }
    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t& v) override {
      if (at_cmd && command.empty()) command = v;
      return value();
    }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override {
      at_cmd = false;
      ++depth;
      return true;
    }
    bool key(string_t& k) override {
      at_cmd = depth == 1 && k == "cmd";
      return true;
    }
    bool end_object() override {
      --depth;
      return true;
    }
    bool start_array(std::size_t) override {
      at_cmd = false;
      ++depth;
      return true;
    }
    bool end_array() override {
      --depth;
      return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
      return false;
    }
  } finder;
  try {
    json::sax_parse(body, &finder, json::input_format_t::json, false);
  } catch (...) {
  }
  return finder.command;
}

void idle_call(std::function<void()>* fn) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        auto* f = static_cast<std::function<void()>*>(p);
        (*f)();
        delete f;
        return G_SOURCE_REMOVE;
      },
      fn, nullptr);
}
}  // namespace

// Players start without a click: the screen's video, a web player's sound (the program, not the
// page, decides when they play).
static WebKitWebsitePolicies* autoplay_policies() {
  return webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
}

// The one context of every view, which lives as long as the program. At each of its own memory
// checks the web process reads its whole memory map (/proc/self/smaps, some milliseconds of kernel
// time), a large part of what it does while nothing on a page moves. Our pages are small, and the
// system's memory pressure still reaches the web process within seconds through WebKit's monitor in
// this process, so its own check every two minutes instead of every thirty seconds loses nothing.
static WebKitWebContext* new_web_context() {
  WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_poll_interval(memory, 120);
  auto* context =
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);
  return context;
}

// Release builds refuse a WebGL2 that only runs on the processor (the scenes would take the
// machine); a test build asked by NUVRA_TEST_SOFTWARE_GL=1 lets it draw under a virtual display.
static bool software_gl_allowed() {
#ifdef NUVRA_TEST_HOOKS
  const char* v = g_getenv("NUVRA_TEST_SOFTWARE_GL");
  return v && std::string_view(v) == "1";
#else
  return false;
#endif
}

// GTK signal handlers, with access to the framework's internals.
struct GtkCallbacks {
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer p) {
    auto* w = static_cast<GtkFramework::Win*>(p);
    w->fw->update_mirror(w);
    w->fw->report_geometry(w);
    return FALSE;
  }

  static gboolean on_map(GtkWidget*, GdkEvent*, gpointer p) {
    auto* w = static_cast<GtkFramework::Win*>(p);
    w->mapped = true;
    w->shown_once = true;
    w->planned.reset();
    w->fw->update_mirror(w);
    w->fw->report_geometry(w);
    return FALSE;
  }

  static gboolean on_unmap(GtkWidget*, GdkEvent*, gpointer p) {
    static_cast<GtkFramework::Win*>(p)->mapped = false;
    return FALSE;
  }

  // One step of a title-bar drag (every 16 ms while it runs).
  static gboolean on_drag_tick(gpointer p) {
    auto* d = static_cast<GtkFramework::Drag*>(p);
    GtkFramework::Win* w = d->w;
    // The window manager tells the window little while it moves it: follow its real place, so
    // docked windows keep up and the page hears where it is.
    w->fw->update_mirror(w);
    w->fw->report_geometry(w);
    if (!d->released) {
      if (x11::primary_button_held() && ++d->ticks < 60 * 60 * 10) return G_SOURCE_CONTINUE;
      // The button is up. A window manager that took the move only after that would keep the
      // window stuck to the pointer until the next click: such a move is cancelled (one that
      // has ended already ignores this).
      x11::cancel_move(w->window);
      d->released = true;
      d->release_at = pointer_position();
      d->ticks = 0;
      return G_SOURCE_CONTINUE;
    }
    // The move is over once the window manager lets the pointer go.
    if (x11::pointer_grabbed_elsewhere(w->window) && ++d->ticks < 60) return G_SOURCE_CONTINUE;
    // A window manager moves the window only on the pointer's motions while its move runs. One
    // that took the move up after the pointer had already stopped never moved the window, and
    // one that took it after the button was up was cancelled above, which puts the window back:
    // either way the window stands where it was pressed, and it goes where the pointer took it,
    // as a drag handed over late does.
    if (unmoved_since_press(w)) {
      const auto at = w->press->release ? *w->press->release : d->release_at.value_or(d->from);
      if (aim_by_travel(d, at)) {
        d->source = g_timeout_add(16, &GtkCallbacks::on_late_drag_tick, d);
        return G_SOURCE_REMOVE;
      }
    }
    d->source = 0;
    w->fw->end_drag(w);
    return G_SOURCE_REMOVE;
  }

  static std::pair<int, int> pointer_position() {
    std::pair<int, int> at;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &at.first, &at.second);
    return at;
  }

  static bool unmoved_since_press(GtkFramework::Win* w) {
    auto info = w->fw->window(w->label);
    return w->press && info && info->x == w->press->window_x && info->y == w->press->window_y;
  }

  // Moves the window by the pointer's way from the press to `at`; false for a click (a way within
  // the drag threshold), which leaves the window where it is.
  static bool aim_by_travel(GtkFramework::Drag* d, std::pair<int, int> at) {
    GtkFramework::Win* w = d->w;
    const int dx = at.first - w->press->x_root, dy = at.second - w->press->y_root;
    int threshold = 8;
    g_object_get(gtk_widget_get_settings(w->window), "gtk-dnd-drag-threshold", &threshold, nullptr);
    if (std::abs(dx) <= threshold && std::abs(dy) <= threshold) return false;
    const double scale = gtk_widget_get_scale_factor(w->window);
    d->target = std::make_pair(w->press->window_x + to_physical(dx, scale),
                               w->press->window_y + to_physical(dy, scale));
    w->fw->move_window(w, d->target->first, d->target->second);
    d->ticks = 0;
    return true;
  }

  // Hands a drag to the window manager, after the wait a test build may ask for.
  static gboolean on_begin_move(gpointer p) {
    auto* d = static_cast<GtkFramework::Drag*>(p);
    d->source = 0;
    begin_move(d);
    return G_SOURCE_REMOVE;
  }

  static void begin_move(GtkFramework::Drag* d) {
    gtk_window_begin_move_drag(GTK_WINDOW(d->w->window), 1, d->from.first, d->from.second, GDK_CURRENT_TIME);
    d->source = g_timeout_add(16, &GtkCallbacks::on_drag_tick, d);
  }

  // One step of a drag handed over after its button came up: wait for the release to reach this
  // thread, move the window by the pointer's way, wait until it is there.
  static gboolean on_late_drag_tick(gpointer p) {
    auto* d = static_cast<GtkFramework::Drag*>(p);
    GtkFramework::Win* w = d->w;
    ++d->ticks;
    if (!d->target) {
      std::pair<int, int> at;
      if (!w->press) {
        d->source = 0;
        w->fw->end_drag(w);
        return G_SOURCE_REMOVE;
      }
      if (w->press->release) {
        at = *w->press->release;
      } else if (d->ticks < 60) {
        return G_SOURCE_CONTINUE;  // the release is still among the events this thread has to read
      } else {
        at = pointer_position();
      }
      if (!aim_by_travel(d, at)) {
        // A click: the window stays.
        d->source = 0;
        w->fw->end_drag(w);
        return G_SOURCE_REMOVE;
      }
      return G_SOURCE_CONTINUE;
    }
    // The docked windows follow the moves heard while the drag runs.
    w->fw->update_mirror(w);
    w->fw->report_geometry(w);
    auto info = w->fw->window(w->label);
    const bool there = info && info->x == d->target->first && info->y == d->target->second;
    if (!there && d->ticks < 600) return G_SOURCE_CONTINUE;
    d->source = 0;
    w->fw->end_drag(w);
    return G_SOURCE_REMOVE;
  }

  // The primary button's presses and releases in a window's view, before the page hears them.
  static gboolean on_button(GtkWidget*, GdkEventButton* ev, gpointer p) {
    auto* w = static_cast<GtkFramework::Win*>(p);
    if (ev->button != 1 || ev->send_event) return FALSE;
    const int x = static_cast<int>(std::lround(ev->x_root)), y = static_cast<int>(std::lround(ev->y_root));
    if (ev->type == GDK_BUTTON_PRESS) {
      auto info = w->fw->window(w->label);
      w->press = GtkFramework::Win::Press{x, y, info ? info->x : 0, info ? info->y : 0};
    } else if (ev->type == GDK_BUTTON_RELEASE && w->press) {
      w->press->release = std::make_pair(x, y);
    }
    return FALSE;
  }

  static gboolean on_state(GtkWidget*, GdkEventWindowState* ev, gpointer p) {
    auto* w = static_cast<GtkFramework::Win*>(p);
    bool was_min = w->minimized;
    w->minimized = ev->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
    w->maximized = ev->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
    w->fullscreen = ev->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
    w->fw->update_mirror(w);
    // A window that offers no maximise may still be maximised by a window manager that ignores
    // that, or by a tool that asks for it: it goes back at once.
    if (w->maximized && !w->config.maximizable) gtk_window_unmaximize(GTK_WINDOW(w->window));
    // Nor does such a window fill the screen unless the program or its page asked for that.
    if (w->fullscreen && !w->fullscreen_asked && !w->config.maximizable)
      gtk_window_unfullscreen(GTK_WINDOW(w->window));
    if (was_min != w->minimized && w->fw->on_window_event)
      w->fw->on_window_event(WindowEvent{
          w->label, w->minimized ? WindowEventKind::Minimized : WindowEventKind::Unminimized});
    return FALSE;
  }

  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer p) { return focus(p, true); }
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer p) { return focus(p, false); }
  static gboolean focus(gpointer p, bool in) {
    auto* w = static_cast<GtkFramework::Win*>(p);
    w->focused = in;
    w->fw->update_mirror(w);
    if (w->fw->on_window_event) {
      WindowEvent e{w->label, WindowEventKind::Focused};
      e.focused = in;
      w->fw->on_window_event(e);
    }
    w->fw->send_event(w, "nuvra://focus", json{{"focused", in}}.dump(), "backend");
    return FALSE;
  }

  static void on_visibility(GtkWidget*, gpointer p) {
    auto* w = static_cast<GtkFramework::Win*>(p);
    w->fw->update_mirror(w);
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer p) {
    auto* w = static_cast<GtkFramework::Win*>(p);
    w->vetoed = false;
    w->in_close = true;
    if (w->fw->on_window_event) w->fw->on_window_event(WindowEvent{w->label, WindowEventKind::CloseRequested});
    w->in_close = false;
    if (w->vetoed) return TRUE;
    // The page decides: it hides the window or lets it close through plugin:window|destroy.
    w->close_pending = true;
    w->fw->send_event(w, "nuvra://close-requested", "{}", "backend");
    return TRUE;
  }

  static void on_destroy(GtkWidget*, gpointer p) {
    auto* w = static_cast<GtkFramework::Win*>(p);
    GtkFramework* fw = w->fw;
    std::string label = w->label;
    {
      std::lock_guard lock(fw->mirror_mutex_);
      fw->mirror_.erase(label);
      fw->native_ids_.erase(label);
      fw->dragged_.erase(label);
      fw->order_.erase(std::remove(fw->order_.begin(), fw->order_.end(), label), fw->order_.end());
    }
    fw->windows_.erase(label);
    if (fw->first_view_ == w->view) fw->first_view_ = nullptr;
    if (w->drag) {
      // The page that waits for the end of its drag hears of it.
      if (w->drag->source) g_source_remove(w->drag->source);
      auto done = std::move(w->drag->done);
      delete w->drag;
      w->drag = nullptr;
      if (done) done();
    }
    delete w;
    if (fw->on_window_event) fw->on_window_event(WindowEvent{label, WindowEventKind::Destroyed});
  }

  // A call from the isolated bridge: the caller's page token, the call's id and the message.
  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer p) {
    auto* w = static_cast<GtkFramework::Win*>(p);
    // Only our own top-level page may talk: check the view's current address. A page of ours has
    // the bridge; anything else that posts here gets no answer.
    const char* uri = webkit_web_view_get_uri(w->view);
    std::string prefix = std::string(kPageScheme) + "://";
    if (!uri || std::string(uri).rfind(prefix, 0) != 0) {
      log::warn("nuvra_lib", "odmowa: obca strona");
      return;
    }
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    auto text = [value](const char* name) -> std::optional<std::string> {
      JSCValue* v = jsc_value_object_get_property(value, name);
      std::optional<std::string> out;
      if (jsc_value_is_string(v)) {
        char* s = jsc_value_to_string(v);
        out = s ? s : "";
        g_free(s);
      }
      g_object_unref(v);
      return out;
    };
    if (!jsc_value_is_object(value)) {
      log::warn("nuvra_lib", "odmowa: nieprawidłowa wiadomość");
      return;
    }
    JSCValue* idv = jsc_value_object_get_property(value, "id");
    const double id = jsc_value_is_number(idv) ? jsc_value_to_double(idv) : -1;
    g_object_unref(idv);
    auto page = text("page");
    auto body = text("body");
    // Call ids are whole numbers the page counts up from 1, far below 2^53.
    if (!page || !body || !(id >= 1 && id <= 9007199254740991.0) || id != std::floor(id)) {
      log::warn("nuvra_lib", "odmowa: nieprawidłowa wiadomość");
      return;
    }
    w->fw->handle_message(w, GtkFramework::Caller{std::move(*page), id}, *body);
  }

  // A link the user followed in our own top-level page (see the isolated bridge): only web
  // addresses go to the user's browser.
  static void on_link(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer p) {
    auto* w = static_cast<GtkFramework::Win*>(p);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    const char* page = webkit_web_view_get_uri(w->view);
    if (!page || std::string(page).rfind(std::string(kPageScheme) + "://", 0) != 0) return;
    if (!jsc_value_is_string(value)) return;
    char* s = jsc_value_to_string(value);
    std::string link = s ? s : "";
    g_free(s);
    if (is_web_address(link)) w->fw->open_uri(link);
  }

  static bool is_web_address(const std::string& link) {
    GUri* uri = g_uri_parse(link.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return false;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    bool ok = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) &&
              host && *host;
    g_uri_unref(uri);
    return ok;
  }

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent ev, gpointer p) {
    auto* w = static_cast<GtkFramework::Win*>(p);
    // A page that loads again has lost the payload texts it held.
    if (ev == WEBKIT_LOAD_STARTED || ev == WEBKIT_LOAD_COMMITTED) w->parts.forget();
    if (ev == WEBKIT_LOAD_COMMITTED && w->fw->on_new_page) w->fw->on_new_page(w->label);
    // The page-load hook hears both ends of every load (and of every reload).
    if ((ev == WEBKIT_LOAD_STARTED || ev == WEBKIT_LOAD_FINISHED) && w->fw->on_page_load) {
      const char* uri = webkit_web_view_get_uri(view);
      w->fw->on_page_load(w->label, uri ? uri : "");
    }
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      std::string u = uri ? uri : "";
      // Our windows show only our own pages: a followed link to anything else never replaces the
      // page. A decision here cannot tell which frame asked, so it never opens an outside handler
      // either: links the user follows in our top-level page reach the browser through the
      // isolated bridge (on_link). Frames the page embeds load normally (they can never talk to
      // the native side).
      bool ours = u.rfind(std::string(kPageScheme) + "://", 0) == 0 || u.rfind("about:", 0) == 0;
      if (!ours && webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      // No page opens windows of its own (target="_blank" links of our page go through on_link).
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }

  // A drag of files from another program. A drag that starts in one of our pages stays the
  // page's own.
  static bool file_drag(GdkDragContext* ctx) {
    if (gtk_drag_get_source_widget(ctx)) return false;
    const GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
    for (GList* l = gdk_drag_context_list_targets(ctx); l; l = l->next)
      if (GDK_POINTER_TO_ATOM(l->data) == uri_list) return true;
    return false;
  }

  // Each motion is answered at once, without asking the page: the element under the pointer
  // (a heading, a text field, an empty row) does not decide whether files may be dropped, and an
  // answer that came late would refuse a drop released meanwhile.
  static gboolean on_file_drag_motion(GtkWidget*, GdkDragContext* ctx, gint x, gint y, guint time, gpointer p) {
    if (!file_drag(ctx)) return FALSE;
    auto* w = static_cast<GtkFramework::Win*>(p);
    const GdkDragAction offered = gdk_drag_context_get_actions(ctx);
    gdk_drag_status(ctx, (offered & GDK_ACTION_COPY) ? GDK_ACTION_COPY : gdk_drag_context_get_suggested_action(ctx),
                    time);
    w->fw->send_event(w, "nuvra://drag-over", json{{"x", x}, {"y", y}}.dump(), "backend");
    return TRUE;
  }

  static void on_file_drag_leave(GtkWidget* view, GdkDragContext* ctx, guint, gpointer p) {
    if (!file_drag(ctx)) return;
    g_signal_stop_emission_by_name(view, "drag-leave");
    auto* w = static_cast<GtkFramework::Win*>(p);
    w->fw->send_event(w, "nuvra://drag-leave", "{}", "backend");
  }

  static gboolean on_file_drag_drop(GtkWidget* view, GdkDragContext* ctx, gint, gint, guint time, gpointer) {
    if (!file_drag(ctx)) return FALSE;
    gtk_drag_get_data(view, ctx, gdk_atom_intern_static_string("text/uri-list"), time);
    return TRUE;
  }

  static void on_drag_data(GtkWidget* view, GdkDragContext* ctx, gint x, gint y, GtkSelectionData* data,
                           guint, guint time, gpointer p) {
    if (!file_drag(ctx)) return;
    g_signal_stop_emission_by_name(view, "drag-data-received");
    auto* w = static_cast<GtkFramework::Win*>(p);
    gchar** uris = gtk_selection_data_get_uris(data);
    std::vector<std::string> paths;
    if (uris) {
      for (gchar** u = uris; *u; ++u) {
        gchar* path = g_filename_from_uri(*u, nullptr, nullptr);
        if (path) {
          paths.emplace_back(path_to_text(path));  // a name need not be UTF-8; the page gets text
          g_free(path);
        }
      }
      g_strfreev(uris);
    }
    gtk_drag_finish(ctx, !paths.empty(), FALSE, time);
    if (paths.empty()) return;
    if (w->fw->on_file_drop) w->fw->on_file_drop(w->label, paths);
    w->fw->send_event(w, "nuvra://drag-drop", json{{"paths", paths}, {"x", x}, {"y", y}}.dump(),
                      "backend");
  }

  static void on_uri_scheme(WebKitURISchemeRequest* request, gpointer p) {
    auto* fw = static_cast<GtkFramework*>(p);
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::optional<PageFile> file = fw->pages_ ? fw->pages_(path ? path : "/") : std::nullopt;
    if (!file) {
      GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
      webkit_uri_scheme_request_finish_error(request, err);
      g_error_free(err);
      return;
    }
    auto* bytes = new std::string(std::move(file->bytes));
    GBytes* gb = g_bytes_new_with_free_func(bytes->data(), bytes->size(),
                                            [](gpointer s) { delete static_cast<std::string*>(s); }, bytes);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(gb);
    WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(gb)));
    webkit_uri_scheme_response_set_content_type(resp, file->content_type.c_str());
    webkit_uri_scheme_response_set_status(resp, 200, "OK");
    webkit_uri_scheme_request_finish_with_response(request, resp);
    g_object_unref(resp);
    g_object_unref(stream);
    g_bytes_unref(gb);
  }

  static void on_child_title(WebKitWebView* view, GParamSpec*, gpointer p) {
    auto* c = static_cast<GtkFramework::Child*>(p);
    const char* t = webkit_web_view_get_title(view);
    if (c->config.on_title_changed) c->config.on_title_changed(t ? t : "");
  }

  static gboolean on_child_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer p) {
    auto* c = static_cast<GtkFramework::Child*>(p);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE;
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    ChildNavigation n;
    n.url = uri ? uri : "";
    n.new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    n.user_gesture = webkit_navigation_action_is_user_gesture(action);
    n.redirect = webkit_navigation_action_is_redirect(action);
    n.user_action = c->user_action;
    bool allow = !c->config.allow_navigation || c->config.allow_navigation(n);
    if (!allow || n.new_window) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }

  // Each press of a button or key in the view is one user action (the filter lets one action
  // open at most one outside link).
  static gboolean on_child_press(GtkWidget*, GdkEvent*, gpointer p) {
    static_cast<GtkFramework::Child*>(p)->user_action += 1;
    return FALSE;
  }

  // The overlay gives the view exactly its bounds. Margins with a start alignment only set the
  // view's corner and least size: the view then took its natural size, cut at the window's edge,
  // and covered the frame around the hole to the right of it and below it.
  static gboolean on_child_place(GtkOverlay*, GtkWidget* widget, GdkRectangle* allocation, gpointer p) {
    auto* c = static_cast<GtkFramework::Child*>(p);
    if (widget != GTK_WIDGET(c->view)) return FALSE;
    const Rect& b = c->config.bounds;
    *allocation = GdkRectangle{b.x, b.y, std::max(1, b.width), std::max(1, b.height)};
    return TRUE;
  }

  // The view goes with its window.
  static void on_child_destroy(GtkWidget*, gpointer p) {
    auto* c = static_cast<GtkFramework::Child*>(p);
    if (c->overlay) {
      g_signal_handler_disconnect(c->overlay, c->place_handler);
      g_object_remove_weak_pointer(G_OBJECT(c->overlay), reinterpret_cast<gpointer*>(&c->overlay));
    }
    auto it = c->fw->children_.find(c->config.label);
    if (it != c->fw->children_.end() && it->second == c) c->fw->children_.erase(it);
    delete c;
  }
};

GtkFramework::GtkFramework(PageSource pages, OperationGate gate, std::string version)
    : pages_(std::move(pages)), site_{std::move(gate), "Nuvra", std::move(version)},
      main_id_(std::this_thread::get_id()) {}

GtkFramework::~GtkFramework() {
  if (pacing_timer_) g_source_remove(pacing_timer_);
}

// A tooltip lets the pointer through to the window under it. The tooltip of a button the pointer
// rested on stays up until the toolkit has read that the pointer left, and a click that comes
// before that (a window that just opened below the button, its Close under the tooltip) would
// reach the tooltip, which hides, instead of the button the person sees under the pointer.
static gboolean tooltip_lets_pointer_through(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  GObject* widget = static_cast<GObject*>(g_value_get_object(&params[0]));
  if (GTK_IS_WINDOW(widget) && gtk_window_get_type_hint(GTK_WINDOW(widget)) == GDK_WINDOW_TYPE_HINT_TOOLTIP) {
    cairo_region_t* nothing = cairo_region_create();
    gtk_widget_input_shape_combine_region(GTK_WIDGET(widget), nothing);
    cairo_region_destroy(nothing);
  }
  return TRUE;  // stays for every tooltip to come
}

void GtkFramework::init(GtkApplication* app) {
  app_ = app;
  main_id_ = std::this_thread::get_id();
  g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, &tooltip_lets_pointer_through, nullptr,
                             nullptr);
  context_ = new_web_context();
  webkit_web_context_register_uri_scheme(context_, kPageScheme, &GtkCallbacks::on_uri_scheme, this, nullptr);
  WebKitSecurityManager* sec = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(sec, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, kPageScheme);
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
}

bool GtkFramework::on_main_thread() const { return std::this_thread::get_id() == main_id_; }

void GtkFramework::post_to_main(std::function<void()> fn) {
  idle_call(new std::function<void()>(std::move(fn)));
}

void GtkFramework::run_on_main_sync(std::function<void()> fn) {
  if (on_main_thread()) {
    fn();
    return;
  }
  std::promise<void> done;
  auto fut = done.get_future();
  post_to_main([&] {
    fn();
    done.set_value();
  });
  fut.wait();
}

void GtkFramework::every(std::chrono::milliseconds period, std::function<bool()> tick) {
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(std::max<long long>(1, period.count())),
      [](gpointer p) -> gboolean { return (*static_cast<std::function<bool()>*>(p))() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE; },
      new std::function<bool()>(std::move(tick)), [](gpointer p) { delete static_cast<std::function<bool()>*>(p); });
}

GtkFramework::Win* GtkFramework::find(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

void GtkFramework::update_mirror(Win* w) {
  WindowInfo info;
  info.label = w->label;
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(GTK_WINDOW(w->window), &x, &y);
  gtk_window_get_size(GTK_WINDOW(w->window), &width, &height);
  double scale = gtk_widget_get_scale_factor(w->window);
  info.scale = scale;
  info.x = to_physical(x, scale);
  info.y = to_physical(y, scale);
  info.width = to_physical(width, scale);
  info.height = to_physical(height, scale);
  info.outer_width = info.width;
  info.outer_height = info.height;
  if (GdkWindow* gw = gtk_widget_get_window(w->window)) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gw, &frame);
    if (frame.width > 0) {
      info.x = to_physical(frame.x, scale);
      info.y = to_physical(frame.y, scale);
      info.outer_width = to_physical(frame.width, scale);
      info.outer_height = to_physical(frame.height, scale);
    }
  }
  if (!w->mapped && w->planned) {
    info.x = w->planned->first;
    info.y = w->planned->second;
  }
  info.visible = gtk_widget_get_visible(w->window);
  info.shown = w->shown_once;
  info.minimized = w->minimized;
  info.maximized = w->maximized;
  info.fullscreen = w->fullscreen;
  info.focused = w->focused;
  info.decorated = w->config.decorations;
  info.resizable = w->config.resizable;
  std::lock_guard lock(mirror_mutex_);
  mirror_[w->label] = info;
}

bool GtkFramework::create_window(const WindowConfig& c) {
  if (find(c.label)) return false;
  auto* w = new Win{this, c.label, c};
  w->window = gtk_application_window_new(app_);
  GtkWindow* gw = GTK_WINDOW(w->window);
  gtk_window_set_title(gw, c.title.c_str());
  gtk_window_set_decorated(gw, c.decorations);
  gtk_window_set_resizable(gw, c.resizable);
  gtk_window_set_skip_taskbar_hint(gw, c.skip_taskbar);
  gtk_window_set_keep_above(gw, c.always_on_top);
  gtk_window_set_accept_focus(gw, TRUE);
  gtk_window_set_focus_on_map(gw, c.focus);
  gtk_window_set_default_size(gw, static_cast<int>(std::lround(c.width)), static_cast<int>(std::lround(c.height)));
  GdkGeometry geo{};
  int hints = 0;
  if (c.min_width || c.min_height) {
    geo.min_width = static_cast<int>(c.min_width.value_or(1));
    geo.min_height = static_cast<int>(c.min_height.value_or(1));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (c.max_width || c.max_height) {
    geo.max_width = static_cast<int>(c.max_width.value_or(100000));
    geo.max_height = static_cast<int>(c.max_height.value_or(100000));
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints) gtk_window_set_geometry_hints(gw, nullptr, &geo, static_cast<GdkWindowHints>(hints));
  if (c.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(w->window);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(w->window, visual);
    gtk_widget_set_app_paintable(w->window, TRUE);
  }

  // One user content manager per view (so a message tells its window).
  w->ucm = webkit_user_content_manager_new();
  std::string shim = replace_all(gtk::kMainShim, "%LABEL%", json(c.label).dump());
  shim = replace_all(shim, "%VERSION%", json(site_.version).dump());
  shim = replace_all(shim, "%SOFTWARE_GL%", software_gl_allowed() ? "true" : "false");
  // The page that runs visualisations (the one with a process of its own) learns the display's GL
  // adapter: the engine masks its name from WebGL, and a software one is refused there.
  shim = replace_all(shim, "%GL_ADAPTER%", json(c.own_process ? gtk::display_gl_adapter() : "").dump());
  const char* allow[] = {"nuvra-app://*/*", nullptr};
  WebKitUserScript* main_script = webkit_user_script_new(
      shim.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      allow, nullptr);
  webkit_user_content_manager_add_script(w->ucm, main_script);
  webkit_user_script_unref(main_script);
  WebKitUserScript* bridge = webkit_user_script_new_for_world(
      gtk::kIsolatedBridge, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      gtk::kBridgeWorld, allow, nullptr);
  webkit_user_content_manager_add_script(w->ucm, bridge);
  webkit_user_script_unref(bridge);
  g_signal_connect(w->ucm, (std::string("script-message-received::") + gtk::kHandlerName).c_str(),
                   G_CALLBACK(&GtkCallbacks::on_message), w);
  webkit_user_content_manager_register_script_message_handler_in_world(w->ucm, gtk::kHandlerName,
                                                                       gtk::kBridgeWorld);
  g_signal_connect(w->ucm, (std::string("script-message-received::") + gtk::kLinkHandlerName).c_str(),
                   G_CALLBACK(&GtkCallbacks::on_link), w);
  webkit_user_content_manager_register_script_message_handler_in_world(w->ucm, gtk::kLinkHandlerName,
                                                                       gtk::kBridgeWorld);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_enable_webgl(settings, TRUE);
  // Only a page that draws with WebGL or shows video composites; the others paint on the CPU,
  // which on a software GL stack costs less and keeps no compositing buffers.
  webkit_settings_set_hardware_acceleration_policy(
      settings, c.gl ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // A wheel notch moves a list by its rows at once, as desktop lists do: an animated notch paints
  // a dozen frames of a long list instead of one.
  webkit_settings_set_enable_smooth_scrolling(settings, FALSE);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (const char* dev = g_getenv("NUVRA_DEVTOOLS"); dev && *dev == '1')
    webkit_settings_set_enable_developer_extras(settings, TRUE);

  // Our own pages share one web process (a view related to the first one); a page that runs
  // code that is not ours gets a process of its own, which a hang there cannot spread from.
  const bool shared = !c.own_process;
  WebKitWebsitePolicies* policies = autoplay_policies();
  GObject* view = shared && first_view_
                      ? static_cast<GObject*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first_view_,
                                                           "user-content-manager", w->ucm, "settings", settings,
                                                           "website-policies", policies, nullptr))
                      : static_cast<GObject*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                                           "user-content-manager", w->ucm, "settings", settings,
                                                           "website-policies", policies, nullptr));
  g_object_unref(policies);
  g_object_unref(settings);
  w->view = WEBKIT_WEB_VIEW(view);
  if (shared && !first_view_) first_view_ = w->view;
  if (c.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(w->view, &clear);
  }
  g_signal_connect(w->view, "load-changed", G_CALLBACK(&GtkCallbacks::on_load_changed), w);
  // The page names its window, in the language it shows (an untitled page leaves the name alone).
  g_signal_connect(w->view, "notify::title", G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer p) {
                     const char* t = webkit_web_view_get_title(view);
                     if (t && *t) gtk_window_set_title(GTK_WINDOW(static_cast<GtkFramework::Win*>(p)->window), t);
                   }), w);
  g_signal_connect(w->view, "button-press-event", G_CALLBACK(&GtkCallbacks::on_button), w);
  g_signal_connect(w->view, "button-release-event", G_CALLBACK(&GtkCallbacks::on_button), w);
  // A page's own full screen (a video's, say) is one it asked for.
  g_signal_connect(w->view, "enter-fullscreen", G_CALLBACK(+[](WebKitWebView*, gpointer p) -> gboolean {
                     static_cast<GtkFramework::Win*>(p)->fullscreen_asked = true;
                     return FALSE;
                   }), w);
  g_signal_connect(w->view, "leave-fullscreen", G_CALLBACK(+[](WebKitWebView*, gpointer p) -> gboolean {
                     static_cast<GtkFramework::Win*>(p)->fullscreen_asked = false;
                     return FALSE;
                   }), w);
  g_signal_connect(w->view, "decide-policy", G_CALLBACK(&GtkCallbacks::on_decide_policy), w);
  // Keyboard zoom and the context menu are off in every window.
  g_signal_connect(w->view, "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                                           WebKitHitTestResult*, gpointer) -> gboolean {
                     return g_getenv("NUVRA_DEVTOOLS") == nullptr;
                   }), nullptr);

  w->overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(w->overlay), GTK_WIDGET(w->view));
  gtk_container_add(GTK_CONTAINER(w->window), w->overlay);

  if (c.file_drop) {
    // Files dragged in from other programs are the framework's: every point of the window takes
    // them, whatever the element under the pointer would make of them, and the page hears of the
    // drag through its own events. The view stays a drop target of its own for everything else.
    g_signal_connect(w->view, "drag-motion", G_CALLBACK(&GtkCallbacks::on_file_drag_motion), w);
    g_signal_connect(w->view, "drag-leave", G_CALLBACK(&GtkCallbacks::on_file_drag_leave), w);
    g_signal_connect(w->view, "drag-drop", G_CALLBACK(&GtkCallbacks::on_file_drag_drop), w);
    g_signal_connect(w->view, "drag-data-received", G_CALLBACK(&GtkCallbacks::on_drag_data), w);
  }

  g_signal_connect(w->window, "configure-event", G_CALLBACK(&GtkCallbacks::on_configure), w);
  g_signal_connect(w->window, "map-event", G_CALLBACK(&GtkCallbacks::on_map), w);
  g_signal_connect(w->window, "unmap-event", G_CALLBACK(&GtkCallbacks::on_unmap), w);
  g_signal_connect(w->window, "window-state-event", G_CALLBACK(&GtkCallbacks::on_state), w);
  g_signal_connect(w->window, "focus-in-event", G_CALLBACK(&GtkCallbacks::on_focus_in), w);
  g_signal_connect(w->window, "focus-out-event", G_CALLBACK(&GtkCallbacks::on_focus_out), w);
  g_signal_connect(w->window, "delete-event", G_CALLBACK(&GtkCallbacks::on_delete), w);
  g_signal_connect(w->window, "destroy", G_CALLBACK(&GtkCallbacks::on_destroy), w);
  g_signal_connect(w->window, "show", G_CALLBACK(&GtkCallbacks::on_visibility), w);
  g_signal_connect(w->window, "hide", G_CALLBACK(&GtkCallbacks::on_visibility), w);

  windows_[c.label] = w;
  {
    std::lock_guard lock(mirror_mutex_);
    order_.push_back(c.label);
  }
  gtk_widget_realize(w->window);
  if (GdkWindow* native = gtk_widget_get_window(w->window); native && GDK_IS_X11_WINDOW(native)) {
    std::lock_guard lock(mirror_mutex_);
    native_ids_[c.label] = GDK_WINDOW_XID(native);
  }
  if (!c.maximizable) {
    // The window manager offers no maximise action for the window (a maximise that arrives
    // anyway is undone when the state changes).
    int functions = GDK_FUNC_MOVE;
    if (c.resizable) functions |= GDK_FUNC_RESIZE;
    if (c.minimizable) functions |= GDK_FUNC_MINIMIZE;
    if (c.closable) functions |= GDK_FUNC_CLOSE;
    gdk_window_set_functions(gtk_widget_get_window(w->window), static_cast<GdkWMFunction>(functions));
  }
  // The window goes where it is asked to, or centred on the primary monitor's work area; either
  // way the place is known before the window manager has shown the window, so windows placed
  // against it right away are placed against its real place.
  const double scale = gtk_widget_get_scale_factor(w->window);
  int x = 0, y = 0;
  if (c.x && c.y) {
    x = static_cast<int>(std::lround(*c.x / scale));
    y = static_cast<int>(std::lround(*c.y / scale));
  } else {
    centred_position(static_cast<int>(std::lround(c.width)), static_cast<int>(std::lround(c.height)), &x, &y);
  }
  gtk_window_move(gw, x, y);
  w->planned = std::make_pair(to_physical(x, scale), to_physical(y, scale));
  update_mirror(w);
  std::string uri = std::string(kPageScheme) + "://app/" + c.page;
  webkit_web_view_load_uri(w->view, uri.c_str());
  gtk_widget_show_all(w->overlay);
  if (c.visible) gtk_widget_show(w->window);
  update_mirror(w);
  return true;
}

#define WIN_OR_RETURN(label)   \
  Win* w = find(label);        \
  if (!w) return

void GtkFramework::show(const std::string& label) {
  WIN_OR_RETURN(label);
  gtk_widget_show(w->window);
  if (w->minimized) gtk_window_deiconify(GTK_WINDOW(w->window));
  update_mirror(w);
}
void GtkFramework::hide(const std::string& label) {
  WIN_OR_RETURN(label);
  gtk_widget_hide(w->window);
  update_mirror(w);
}
void GtkFramework::focus(const std::string& label) {
  WIN_OR_RETURN(label);
  gtk_window_present(GTK_WINDOW(w->window));
}
void GtkFramework::minimize(const std::string& label) {
  WIN_OR_RETURN(label);
  gtk_window_iconify(GTK_WINDOW(w->window));
}
void GtkFramework::unminimize(const std::string& label) {
  WIN_OR_RETURN(label);
  gtk_window_deiconify(GTK_WINDOW(w->window));
}
void GtkFramework::toggle_maximize(const std::string& label) {
  WIN_OR_RETURN(label);
  if (!w->config.maximizable) return;
  if (w->maximized)
    gtk_window_unmaximize(GTK_WINDOW(w->window));
  else
    gtk_window_maximize(GTK_WINDOW(w->window));
}
void GtkFramework::set_fullscreen(const std::string& label, bool on) {
  WIN_OR_RETURN(label);
  w->fullscreen_asked = on;
  if (on)
    gtk_window_fullscreen(GTK_WINDOW(w->window));
  else
    gtk_window_unfullscreen(GTK_WINDOW(w->window));
}
void GtkFramework::set_position(const std::string& label, int x, int y) {
  WIN_OR_RETURN(label);
  if (w->drag) {
    // The window manager moves the window now and puts it under the pointer at the end of its
    // move: the move asked for waits for that end.
    w->held_move = std::make_pair(x, y);
    return;
  }
  move_window(w, x, y);
}

void GtkFramework::move_window(Win* w, int x, int y) {
  const std::string& label = w->label;
  if (!w->mapped) w->planned = std::make_pair(x, y);
  double scale = gtk_widget_get_scale_factor(w->window);
  gtk_window_move(GTK_WINDOW(w->window), static_cast<int>(std::lround(x / scale)),
                  static_cast<int>(std::lround(y / scale)));
  // The mirror follows at once so a docking chain computed right after sees the new place.
  std::lock_guard lock(mirror_mutex_);
  if (auto it = mirror_.find(label); it != mirror_.end()) {
    it->second.x = x;
    it->second.y = y;
  }
}
void GtkFramework::set_size(const std::string& label, double width, double height) {
  WIN_OR_RETURN(label);
  gtk_window_resize(GTK_WINDOW(w->window), std::max(1, static_cast<int>(std::lround(width))),
                    std::max(1, static_cast<int>(std::lround(height))));
}
void GtkFramework::set_min_size(const std::string& label, double width, double height) {
  WIN_OR_RETURN(label);
  GdkGeometry geo{};
  geo.min_width = std::max(1, static_cast<int>(std::lround(width)));
  geo.min_height = std::max(1, static_cast<int>(std::lround(height)));
  gtk_window_set_geometry_hints(GTK_WINDOW(w->window), nullptr, &geo, GDK_HINT_MIN_SIZE);
}
void GtkFramework::set_title(const std::string& label, const std::string& title) {
  WIN_OR_RETURN(label);
  gtk_window_set_title(GTK_WINDOW(w->window), title.c_str());
}
void GtkFramework::set_background(const std::string& label, uint32_t rgba) {
  WIN_OR_RETURN(label);
  GdkRGBA c{((rgba >> 24) & 0xff) / 255.0, ((rgba >> 16) & 0xff) / 255.0, ((rgba >> 8) & 0xff) / 255.0,
            (rgba & 0xff) / 255.0};
  webkit_web_view_set_background_color(w->view, &c);
}
void GtkFramework::request_close(const std::string& label) {
  WIN_OR_RETURN(label);
  w->vetoed = false;
  if (on_window_event) on_window_event(WindowEvent{label, WindowEventKind::CloseRequested});
  if (!find(label)) return;
  if (!w->vetoed) gtk_widget_destroy(w->window);
}
void GtkFramework::veto_close(const std::string& label) {
  WIN_OR_RETURN(label);
  w->vetoed = true;
}
void GtkFramework::destroy(const std::string& label) {
  WIN_OR_RETURN(label);
  gtk_widget_destroy(w->window);
}
void GtkFramework::terminate_page(const std::string& label) {
  WIN_OR_RETURN(label);
  // Only a process of the window's own: a shared one carries the other windows' pages too.
  if (w->config.own_process) webkit_web_view_terminate_web_process(w->view);
}

void GtkFramework::start_dragging(const std::string& label, std::optional<std::pair<int, int>> from,
                                  std::function<void()> done) {
  Win* w = find(label);
  if (!w) {
    if (done) done();
    return;
  }
  drag_window(w, from, std::move(done));
}

std::string GtkFramework::title(const std::string& label) const {
  Win* w = find(label);
  if (!w) return "";
  const char* t = gtk_window_get_title(GTK_WINDOW(w->window));
  return t ? t : "";
}

void GtkFramework::close_from_page(const std::string& label) {
  if (Win* w = find(label)) GtkCallbacks::on_delete(w->window, nullptr, w);
}

void GtkFramework::drag_window(Win* w, std::optional<std::pair<int, int>> from, std::function<void()> done) {
  // A second drag of the same window ends with the first.
  if (w->drag) {
    if (done) done();
    return;
  }
  w->drag = new Drag{w, std::move(done)};
  {
    std::lock_guard lock(mirror_mutex_);
    dragged_.insert(w->label);
  }
  if (!x11::primary_button_held()) {
    // The button is up again: the gesture is over before it was handed over. A move asked of the
    // window manager now would begin after the button came up and leave the window stuck to the
    // pointer; the window goes where the pointer took it (a click leaves it where it is).
    w->drag->late = true;
    w->drag->source = g_timeout_add(16, &GtkCallbacks::on_late_drag_tick, w->drag);
    return;
  }
  // Moves are measured from the press, so the pointer's way before the move began counts too.
  w->drag->from = from ? *from : GtkCallbacks::pointer_position();
#ifdef NUVRA_TEST_HOOKS
  // End-to-end tests stand in for a machine so busy that the window manager is asked only a while
  // after the button was seen held.
  if (const char* ms = g_getenv("NUVRA_TEST_DRAG_HANDOVER_MS"); ms && std::atoi(ms) > 0) {
    w->drag->source = g_timeout_add(static_cast<guint>(std::atoi(ms)), &GtkCallbacks::on_begin_move, w->drag);
    return;
  }
#endif
  GtkCallbacks::begin_move(w->drag);
}

void GtkFramework::end_drag(Win* w) {
  Drag* d = std::exchange(w->drag, nullptr);
  if (!d) return;
  {
    std::lock_guard lock(mirror_mutex_);
    dragged_.erase(w->label);
  }
  update_mirror(w);
  report_geometry(w);
  // The page saw the press but never the release (the window manager had the pointer).
  if (!d->late) x11::release_primary_button(GTK_WIDGET(w->view));
  const std::string label = w->label;
  if (auto held = std::exchange(w->held_move, std::nullopt)) set_position(label, held->first, held->second);
  auto done = std::move(d->done);
  delete d;
  if (done) done();
}

void GtkFramework::report_geometry(Win* w) {
  auto info = window(w->label);
  if (!info) return;
  const bool moved = !w->reported || info->x != w->reported_x || info->y != w->reported_y;
  const bool resized = !w->reported || info->width != w->reported_width || info->height != w->reported_height;
  w->reported = true;
  w->reported_x = info->x;
  w->reported_y = info->y;
  w->reported_width = info->width;
  w->reported_height = info->height;
  const std::string label = w->label;
  if (moved) {
    if (on_window_event) on_window_event(WindowEvent{label, WindowEventKind::Moved, info->x, info->y});
    if (Win* still = find(label))
      send_event(still, "nuvra://moved", json{{"x", info->x}, {"y", info->y}}.dump(), "backend");
  }
  if (resized && on_window_event)
    on_window_event(WindowEvent{label, WindowEventKind::Resized, 0, 0, info->width, info->height});
}

std::optional<WindowInfo> GtkFramework::window(const std::string& label) const {
  std::lock_guard lock(mirror_mutex_);
  auto it = mirror_.find(label);
  if (it == mirror_.end()) return std::nullopt;
  return it->second;
}

bool GtkFramework::dragged(const std::string& label) const {
  std::lock_guard lock(mirror_mutex_);
  return dragged_.count(label) > 0;
}

std::optional<unsigned long> GtkFramework::native_id(const std::string& label) const {
  std::lock_guard lock(mirror_mutex_);
  auto it = native_ids_.find(label);
  if (it == native_ids_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> GtkFramework::labels() const {
  std::lock_guard lock(mirror_mutex_);
  return order_;
}

std::vector<Monitor> GtkFramework::monitors() const {
  std::vector<Monitor> out;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return out;
  int n = gdk_display_get_n_monitors(display);
  for (int i = 0; i < n; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    GdkRectangle g, wa;
    gdk_monitor_get_geometry(m, &g);
    gdk_monitor_get_workarea(m, &wa);
    double s = gdk_monitor_get_scale_factor(m);
    Monitor mon;
    const char* model = gdk_monitor_get_model(m);
    mon.name = model ? model : ("monitor-" + std::to_string(i));
    mon.scale = s;
    mon.geometry = {to_physical(g.x, s), to_physical(g.y, s), to_physical(g.width, s), to_physical(g.height, s)};
    mon.work_area = {to_physical(wa.x, s), to_physical(wa.y, s), to_physical(wa.width, s), to_physical(wa.height, s)};
    out.push_back(mon);
  }
  return out;
}

bool GtkFramework::create_child_view(const ChildViewConfig& config) {
  Win* parent = find(config.parent_label);
  if (!parent || children_.count(config.label)) return false;
  auto* c = new Child{this, config};
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  if (!config.init_script.empty()) {
    WebKitUserScript* s = webkit_user_script_new(config.init_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(ucm, s);
    webkit_user_script_unref(s);
  }
  // The remote site gets a web process of its own (not related to our pages' views), so nothing
  // it runs shares a process with the pages that reach program commands; the shared context
  // keeps its cookies in the program's web data folder.
  WebKitWebsitePolicies* policies = autoplay_policies();
  GObject* view = static_cast<GObject*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                                     "user-content-manager", ucm, "website-policies", policies,
                                                     nullptr));
  g_object_unref(policies);
  g_object_unref(ucm);
  c->view = WEBKIT_WEB_VIEW(view);
  g_signal_connect(c->view, "notify::title", G_CALLBACK(&GtkCallbacks::on_child_title), c);
  g_signal_connect(c->view, "decide-policy", G_CALLBACK(&GtkCallbacks::on_child_policy), c);
  g_signal_connect(c->view, "button-press-event", G_CALLBACK(&GtkCallbacks::on_child_press), c);
  g_signal_connect(c->view, "key-press-event", G_CALLBACK(&GtkCallbacks::on_child_press), c);
  g_signal_connect(c->view, "destroy", G_CALLBACK(&GtkCallbacks::on_child_destroy), c);
  GtkWidget* widget = GTK_WIDGET(c->view);
  c->overlay = parent->overlay;
  g_object_add_weak_pointer(G_OBJECT(c->overlay), reinterpret_cast<gpointer*>(&c->overlay));
  c->place_handler =
      g_signal_connect(c->overlay, "get-child-position", G_CALLBACK(&GtkCallbacks::on_child_place), c);
  gtk_overlay_add_overlay(GTK_OVERLAY(parent->overlay), widget);
  children_[config.label] = c;
  set_child_bounds(config.label, config.bounds);
  gtk_widget_show(widget);
  webkit_web_view_load_uri(c->view, config.url.c_str());
  return true;
}

bool GtkFramework::has_child_view(const std::string& label) const { return children_.count(label) > 0; }

bool GtkFramework::load_child(const std::string& label, const std::string& url) {
  auto it = children_.find(label);
  if (it == children_.end()) return false;
  webkit_web_view_load_uri(it->second->view, url.c_str());
  return true;
}

void GtkFramework::eval_in_child(const std::string& label, const std::string& js) {
  auto it = children_.find(label);
  if (it == children_.end()) return;
  webkit_web_view_evaluate_javascript(it->second->view, js.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void GtkFramework::set_child_bounds(const std::string& label, Rect b) {
  auto it = children_.find(label);
  if (it == children_.end()) return;
  it->second->config.bounds = b;
  gtk_widget_queue_resize(GTK_WIDGET(it->second->view));
}

std::optional<Rect> GtkFramework::child_allocation(const std::string& label) const {
  auto it = children_.find(label);
  if (it == children_.end()) return std::nullopt;
  GtkWidget* widget = GTK_WIDGET(it->second->view);
  if (!gtk_widget_get_mapped(widget)) return std::nullopt;
  int x = 0, y = 0;
  if (!gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), 0, 0, &x, &y)) return std::nullopt;
  return Rect{x, y, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget)};
}

void GtkFramework::set_child_visible(const std::string& label, bool visible) {
  auto it = children_.find(label);
  if (it == children_.end()) return;
  gtk_widget_set_visible(GTK_WIDGET(it->second->view), visible);
}

namespace {
// A part the page may refuse: its answer is awaited, and a refusal sends the latest text whole.
struct PartSent {
  GtkFramework* fw;
  std::string label;
  std::string event;
  std::uint64_t part;
};

GVariant* delivery_arguments(const EventParts::Delivery& d) {
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  g_variant_dict_insert_value(&dict, "name", g_variant_new_string(d.event.c_str()));
  g_variant_dict_insert_value(&dict, "text", g_variant_new_string(d.text->c_str()));
  g_variant_dict_insert_value(&dict, "source", g_variant_new_string(d.source.c_str()));
  if (d.part != 0) {
    // Numbers reach the page as doubles: parts and counts stay far below 2^53.
    g_variant_dict_insert_value(&dict, "part", g_variant_new_double(static_cast<double>(d.part)));
    g_variant_dict_insert_value(&dict, "base", g_variant_new_double(static_cast<double>(d.base)));
    g_variant_dict_insert_value(&dict, "keys", g_variant_new_string(d.keys.c_str()));
    g_variant_dict_insert_value(&dict, "kept", g_variant_new_double(static_cast<double>(d.kept)));
  }
  return g_variant_dict_end(&dict);
}
}  // namespace

void GtkFramework::deliver_event(Win* w, EventParts::Delivery delivery) {
  GVariant* arguments = delivery_arguments(delivery);  // floating: the call takes it
  if (delivery.part == 0) {
    webkit_web_view_call_async_javascript_function(w->view, gtk::kEventCall, -1, arguments, nullptr, nullptr,
                                                   nullptr, nullptr, nullptr);
    return;
  }
  auto* sent = new PartSent{this, w->label, delivery.event, delivery.part};
  webkit_web_view_call_async_javascript_function(
      w->view, gtk::kPartCall, -1, arguments, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer p) {
        std::unique_ptr<PartSent> sent(static_cast<PartSent*>(p));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (!value) {
          g_clear_error(&error);
          return;
        }
        const bool refused = jsc_value_is_boolean(value) && !jsc_value_to_boolean(value);
        g_object_unref(value);
        Win* w = refused ? sent->fw->find(sent->label) : nullptr;
        if (!w || GTK_WIDGET(w->view) != GTK_WIDGET(view)) return;
        if (auto again = w->parts.refused(sent->event, sent->part)) sent->fw->deliver_event(w, std::move(*again));
      },
      sent);
}

void GtkFramework::send_event(Win* w, const std::string& event, const std::string& payload_json,
                              const std::string& source) {
  send_event(w, event, std::make_shared<const std::string>(payload_json), source);
}

void GtkFramework::send_event(Win* w, const std::string& event, const SharedText& payload_json,
                              const std::string& source, SharedElementsMemo* memo) {
  send_waiting();
  if (gtk::recording()) gtk::record_event(w->label, event, *payload_json, source);
  deliver_event(w, w->parts.delivery(event, payload_json, source, memo));
}

void GtkFramework::send_waiting() {
  auto held = pacing_.take(BroadcastPacing::Clock::now());
  if (held.empty()) return;
  if (pacing_timer_) g_source_remove(std::exchange(pacing_timer_, 0));
  for (const auto& h : held) {
    SharedElementsMemo memo;
    for (auto& [label, w] : windows_) {
      if (gtk::recording()) gtk::record_event(label, h.event, *h.text, "backend");
      deliver_event(w, w->parts.delivery(h.event, h.text, "backend", &memo));
    }
  }
}

void GtkFramework::time_waiting() {
  if (pacing_timer_) g_source_remove(std::exchange(pacing_timer_, 0));
  auto due = pacing_.due();
  if (!due) return;
  auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - BroadcastPacing::Clock::now()).count();
  pacing_timer_ = g_timeout_add(
      static_cast<guint>(std::max<long long>(0, wait)),
      [](gpointer p) -> gboolean {
        auto* fw = static_cast<GtkFramework*>(p);
        fw->pacing_timer_ = 0;
        fw->send_waiting();
        return G_SOURCE_REMOVE;
      },
      this);
}

void GtkFramework::emit(const std::string& event, std::string payload_json) {
  // One text for every page and for the hop to the main thread.
  auto text = std::make_shared<const std::string>(std::move(payload_json));
  auto send = [this, event, text] {
    if (text->size() >= EventParts::kLarge && !pacing_.admit(event, text, BroadcastPacing::Clock::now())) {
      time_waiting();
      return;
    }
    send_waiting();
    SharedElementsMemo memo;
    for (auto& [label, w] : windows_) send_event(w, event, text, "backend", &memo);
  };
  if (on_main_thread())
    send();
  else
    post_to_main(std::move(send));
}

void GtkFramework::emit_to(const std::string& label, const std::string& event, const std::string& payload_json) {
  if (!on_main_thread()) {
    post_to_main([this, label, event, payload_json] { emit_to(label, event, payload_json); });
    return;
  }
  if (Win* w = find(label)) send_event(w, event, payload_json, "backend");
}

void GtkFramework::emit_to_then(const std::string& label, const std::string& event, const std::string& payload_json,
                                std::function<void()> handled) {
  Win* w = find(label);
  if (!w) {
    if (handled) handled();
    return;
  }
  send_waiting();
  if (gtk::recording()) gtk::record_event(label, event, payload_json, "backend");
  auto delivery = w->parts.delivery(event, std::make_shared<const std::string>(payload_json), "backend", nullptr);
  if (delivery.part != 0) {
    // A payload in parts is no stream's frame; it is not worth pacing.
    deliver_event(w, std::move(delivery));
    if (handled) handled();
    return;
  }
  // The script call completes once the page's handlers have returned, or with an error when the
  // page is gone: either way the page is ready for the next event.
  auto* done = new std::function<void()>(std::move(handled));
  webkit_web_view_call_async_javascript_function(
      w->view, gtk::kEventCall, -1, delivery_arguments(delivery), nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer p) {
        std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(p));
        GError* error = nullptr;
        if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error))
          g_object_unref(value);
        g_clear_error(&error);
        if (*done) (*done)();
      },
      done);
}

void GtkFramework::relay_page_event(const std::string& from, const std::optional<std::string>& target,
                                    const std::string& event, const std::string& payload_json) {
  if (!target) {
    auto text = std::make_shared<const std::string>(payload_json);
    SharedElementsMemo memo;
    for (auto& [label, w] : windows_) send_event(w, event, text, from, &memo);
  } else if (Win* t = find(*target)) {
    send_event(t, event, payload_json, from);
  }
}

void GtkFramework::eval(const std::string& label, const std::string& js,
                        std::function<void(bool, const std::string&)> done) {
  Win* w = find(label);
  if (!w) {
    if (done) done(false, "\"no such window\"");
    return;
  }
  auto* cb = new std::function<void(bool, const std::string&)>(std::move(done));
  // The script's value comes back as JSON text.
  std::string wrapped = "JSON.stringify(await (async () => { return (" + js + "); })())";
  webkit_web_view_call_async_javascript_function(
      w->view, ("return " + wrapped + ";").c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* src, GAsyncResult* res, gpointer p) {
        auto* f = static_cast<std::function<void(bool, const std::string&)>*>(p);
        GError* err = nullptr;
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(src), res, &err);
        if (!v) {
          if (*f) (*f)(false, json(err ? err->message : "error").dump());
          if (err) g_error_free(err);
        } else {
          char* s = jsc_value_is_undefined(v) ? nullptr : jsc_value_to_string(v);
          if (*f) (*f)(true, s ? s : "null");
          g_free(s);
          g_object_unref(v);
        }
        delete f;
      },
      cb);
}

void GtkFramework::snapshot(const std::string& label, const std::string& png_path,
                            std::function<void(bool, const std::string&)> done) {
  Win* w = find(label);
  if (!w) {
    done(false, "no such window");
    return;
  }
  struct Ctx {
    std::string path;
    std::function<void(bool, const std::string&)> done;
  };
  webkit_web_view_get_snapshot(
      w->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* src, GAsyncResult* res, gpointer p) {
        auto* c = static_cast<Ctx*>(p);
        GError* err = nullptr;
        cairo_surface_t* s = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(src), res, &err);
        if (!s) {
          c->done(false, err ? err->message : "snapshot failed");
          if (err) g_error_free(err);
        } else {
          auto st = cairo_surface_write_to_png(s, c->path.c_str());
          cairo_surface_destroy(s);
          c->done(st == CAIRO_STATUS_SUCCESS, st == CAIRO_STATUS_SUCCESS ? "" : "png write failed");
        }
        delete c;
      },
      new Ctx{png_path, std::move(done)});
}

std::string GtkFramework::dialog_start_folder() const {
  for (const char* candidate : {last_dialog_folder_.c_str(), g_get_user_special_dir(G_USER_DIRECTORY_MUSIC),
                                g_get_home_dir()})
    if (candidate && *candidate && g_file_test(candidate, G_FILE_TEST_IS_DIR)) return candidate;
  return {};
}

void GtkFramework::open_dialog(const OpenDialogOptions& o,
                               std::function<void(std::optional<std::vector<std::string>>)> done) {
  Win* parent = find(o.parent_label);
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      o.title.empty() ? nullptr : o.title.c_str(), parent ? GTK_WINDOW(parent->window) : nullptr,
      o.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), o.multiple);
  for (const auto& f : o.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) {
      // Case-insensitive: "*.[mM][pP]3".
      std::string pattern = "*.";
      for (char ch : ext) {
        if (g_ascii_isalpha(ch)) {
          pattern += '[';
          pattern += g_ascii_tolower(ch);
          pattern += g_ascii_toupper(ch);
          pattern += ']';
        } else {
          pattern += ch;
        }
      }
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
  }
  // Without a folder the chooser opens in "Recent", where a typed path does nothing until a place
  // is picked: start in the folder used last, else the music folder, else home.
  std::string start = dialog_start_folder();
  if (!start.empty()) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), start.c_str());
  struct Pending {
    GtkFramework* fw;
    std::function<void(std::optional<std::vector<std::string>>)> done;
  };
  auto* cb = new Pending{this, std::move(done)};
  g_signal_connect(chooser, "response",
                   G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer p) {
                     auto* pending = static_cast<Pending*>(p);
                     std::optional<std::vector<std::string>> result;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       std::vector<std::string> paths;
                       GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
                       for (GSList* l = files; l; l = l->next) {
                         paths.emplace_back(path_to_text(static_cast<char*>(l->data)));  // as text
                         g_free(l->data);
                       }
                       g_slist_free(files);
                       // The folder that holds what was chosen (a chosen folder's parent, so its
                       // neighbours are at hand next time).
                       if (!paths.empty()) {
                         gchar* dir = g_path_get_dirname(text_to_path(paths.front()).c_str());
                         pending->fw->last_dialog_folder_ = dir;
                         g_free(dir);
                       }
                       result = paths;
                     }
                     pending->done(result);
                     delete pending;
                     g_object_unref(d);
                   }),
                   cb);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

namespace {

// Whether a service answers on the bus under this name now or can be started by it.
bool bus_name_available(GDBusConnection* bus, const char* name) {
  GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                            G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  bool found = false;
  if (r) {
    g_variant_get(r, "(b)", &found);
    g_variant_unref(r);
  }
  if (found) return true;
  r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE,
                                  2000, nullptr, nullptr);
  if (!r) return false;
  GVariantIter* names = nullptr;
  g_variant_get(r, "(as)", &names);
  const gchar* n = nullptr;
  while (!found && g_variant_iter_next(names, "&s", &n)) found = g_strcmp0(n, name) == 0;
  g_variant_iter_free(names);
  g_variant_unref(r);
  return found;
}

// Opens the folder that holds the file with the default application for folders.
bool open_containing_folder(const std::string& path, std::string* cause) {
  gchar* dir = g_path_get_dirname(path.c_str());
  GError* err = nullptr;
  gchar* dir_uri = g_filename_to_uri(dir, nullptr, &err);
  bool ok = dir_uri && g_app_info_launch_default_for_uri(dir_uri, nullptr, &err);
  if (!ok && cause) *cause = err ? err->message : "nieznany błąd";
  if (err) g_error_free(err);
  g_free(dir_uri);
  g_free(dir);
  return ok;
}

}  // namespace

bool GtkFramework::reveal_in_file_manager(const std::string& path_text, std::string* cause) {
  if (!on_main_thread()) {
    bool ok = false;
    run_on_main_sync([&] { ok = reveal_in_file_manager(path_text, cause); });
    return ok;
  }
  const std::string path = text_to_path(path_text);  // the page's text of the file's bytes
  // The path goes to the file manager as a file address over the bus, never through a command line.
  GError* err = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &err);
  if (!uri) {
    if (cause) *cause = err ? err->message : "nieprawidłowa ścieżka";
    if (err) g_error_free(err);
    return false;
  }
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  bool asked = false;
  if (bus && bus_name_available(bus, "org.freedesktop.FileManager1")) {
    // Not waited for: a file manager that refuses after all gets the folder opened instead.
    const gchar* uris[] = {uri, nullptr};
    g_dbus_connection_call(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 30000, nullptr,
        +[](GObject* source, GAsyncResult* res, gpointer p) {
          auto* folder_of = static_cast<std::string*>(p);
          GError* e = nullptr;
          GVariant* r = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &e);
          if (r) g_variant_unref(r);
          if (e) {
            std::string why;
            if (!open_containing_folder(*folder_of, &why))
              log::warn("nuvra_lib", "nie mogę otworzyć Eksploratora: " + why);
            g_error_free(e);
          }
          delete folder_of;
        },
        new std::string(path));
    asked = true;
  }
  if (bus) g_object_unref(bus);
  g_free(uri);
  if (asked) return true;
  // No file manager on the bus: open the folder that holds the file.
  return open_containing_folder(path, cause);
}

bool GtkFramework::open_uri(const std::string& uri, std::string* cause) {
  GError* err = nullptr;
  bool ok = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &err);
  if (!ok && cause) *cause = err ? err->message : "nieznany błąd";
  if (err) g_error_free(err);
  return ok;
}

void GtkFramework::exit(int code) {
  exit_code_ = code;
  post_to_main([this] {
    if (app_) g_application_quit(G_APPLICATION(app_));
  });
}

void GtkFramework::deliver_answer(const std::string& label, const Caller& to, const std::string& envelope) {
  // An answer may hold a state newer than a broadcast that waits: the page gets that first.
  send_waiting();
  Win* w = find(label);
  if (!w) return;
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  g_variant_dict_insert_value(&dict, "page", g_variant_new_string(to.page.c_str()));
  g_variant_dict_insert_value(&dict, "id", g_variant_new_double(to.id));
  g_variant_dict_insert_value(&dict, "text", g_variant_new_string(envelope.c_str()));
  webkit_web_view_call_async_javascript_function(w->view, gtk::kAnswerCall, -1, g_variant_dict_end(&dict), nullptr,
                                                 nullptr, nullptr, nullptr, nullptr);
}

void GtkFramework::handle_message(Win* w, Caller from, const std::string& body) {
  std::string caller = w->label;
  std::string recorded = gtk::recording() ? body : std::string();
  // Answered once, from any thread: the answer hops to the main thread, where the events go out,
  // and reaches the page in its place among them.
  auto answer = std::make_shared<std::function<void(bool, const std::string&)>>(
      [this, caller, from, recorded](bool ok, const std::string& json_text) mutable {
        auto send = [this, caller, from, recorded, envelope = reply_envelope(ok, json_text)] {
          if (!recorded.empty()) gtk::record_call(caller, recorded, envelope);
          deliver_answer(caller, from, envelope);
        };
        if (on_main_thread())
          send();
        else
          post_to_main(send);
      });
  auto once = [answer](bool ok, const std::string& j) {
    if (*answer) {
      auto f = std::move(*answer);
      *answer = nullptr;
      f(ok, j);
    }
  };

  // A page's message is outside input: the strict reader bounds its depth (a deeply nested value
  // would otherwise exhaust the main thread's stack) and refuses a key given twice.
  auto parsed = parse_strict_json(body);
  if (!parsed) {
    std::string command = command_of(body);
    once(false, json(command.empty() ? "nieprawidłowa wiadomość: " + parsed.error()
                                     : "invalid args for command `" + command + "`: " + parsed.error())
                    .dump());
    return;
  }
  const Json& msg = *parsed;
  if (!msg.is_object()) {
    once(false, json("nieprawidłowa wiadomość").dump());
    return;
  }
  std::string args = msg.contains("args") ? msg["args"].dump() : "{}";
  if (msg.contains("cmd") && msg["cmd"].is_string()) {
    IpcCall call{caller, msg["cmd"].get<std::string>(), args, false, once};
    if (!on_command) {
      once(false, json("command " + call.command + " not found").dump());
      return;
    }
    on_command(std::move(call));
    return;
  }
  if (msg.contains("op") && msg["op"].is_string()) {
    std::string op = msg["op"].get<std::string>();
    // Letting its own window close after a close request is the page's answer, not an operation
    // of the grant table.
    if (op == "plugin:window|destroy" && w->close_pending && operation_label(caller, args) == caller) {
      once(true, "null");
      destroy(caller);
      return;
    }
    answer_page_operation(*this, site_, caller, op, args, once);
    return;
  }
  once(false, json("nieprawidłowa wiadomość").dump());
}

void GtkFramework::popup_menu(const std::string& label, const std::vector<MenuItem>& items, int x, int y,
                              std::function<void(std::optional<std::string> id)> done) {
  Win* w = find(label);
  if (!w) {
    done(std::nullopt);
    return;
  }
  struct MenuCtx {
    std::function<void(std::optional<std::string>)> done;
    bool answered = false;
  };
  auto* ctx = new MenuCtx{std::move(done)};
  std::function<GtkWidget*(const std::vector<MenuItem>&)> build = [&](const std::vector<MenuItem>& entries) {
    GtkWidget* menu = gtk_menu_new();
    for (const auto& it : entries) {
      GtkWidget* item;
      if (it.separator) {
        item = gtk_separator_menu_item_new();
      } else {
        if (it.checked) {
          item = gtk_check_menu_item_new_with_label(it.text.c_str());
          gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), *it.checked);
        } else {
          item = gtk_menu_item_new_with_label(it.text.c_str());
        }
        gtk_widget_set_sensitive(item, it.enabled);
        if (!it.items.empty()) {
          gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), build(it.items));
        } else {
          g_object_set_data_full(G_OBJECT(item), "nuvra-id", g_strdup(it.id.c_str()), g_free);
          g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* mi, gpointer p) {
                             auto* c = static_cast<MenuCtx*>(p);
                             if (c->answered) return;
                             c->answered = true;
                             const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(mi), "nuvra-id"));
                             c->done(std::string(id ? id : ""));
                           }),
                           ctx);
        }
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    return menu;
  };
  GtkWidget* menu = build(items);
  gtk_widget_show_all(menu);
  g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* m, gpointer p) {
                     // Activation of an item comes after deactivation: answer "nothing" a moment later.
                     g_timeout_add(50, [](gpointer q) -> gboolean {
                           auto* c = static_cast<MenuCtx*>(q);
                           if (!c->answered) c->done(std::nullopt);
                           delete c;
                           return G_SOURCE_REMOVE;
                         }, p);
                   }),
                   ctx);
  GdkRectangle rect{x, y, 1, 1};
  gtk_menu_popup_at_rect(GTK_MENU(menu), gtk_widget_get_window(GTK_WIDGET(w->view)), &rect, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, nullptr);
}

}  // namespace nuvra::platform
