// The end-to-end test driver (test builds only): one JSON request per line on a Unix socket,
// one JSON answer per line.
//   {"op":"eval","label":"main","js":"document.title"}  → {"ok":true,"value":<result>}
//   {"op":"snapshot","label":"main","path":"/tmp/x.png"} → {"ok":true}
//   {"op":"windows"}                                      → {"ok":true,"value":[{label,x,y,width,height,visible,...,xid}]}
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/gtk/gtk_app.h"
#include "platform/tasks.h"

namespace nuvra::platform {

#ifdef NUVRA_TEST_HOOKS
namespace {
using nlohmann::json;

std::mutex g_title_mutex;
std::string g_child_title;

// How long one request waits for the main thread's answer; a test can shorten it.
std::chrono::milliseconds answer_wait() {
  const char* v = std::getenv("NUVRA_TEST_DRIVER_WAIT_MS");
  if (v && *v) {
    char* end = nullptr;
    long long ms = std::strtoll(v, &end, 10);
    if (end && *end == '\0' && ms > 0) return std::chrono::milliseconds(ms);
  }
  return std::chrono::seconds(30);
}

json handle(GtkFramework& fw, const json& req) {
  std::string op = req.value("op", "");
  // Shared with the main thread's callbacks: an answer that comes after the wait gave up is set
  // on a promise that is still alive, and nobody reads it.
  auto done = std::make_shared<std::promise<json>>();
  auto fut = done->get_future();
  if (op == "windows") {
    json list = json::array();
    for (const auto& l : fw.labels()) {
      auto w = fw.window(l);
      if (!w) continue;
      list.push_back({{"label", l}, {"x", w->x}, {"y", w->y}, {"width", w->width}, {"height", w->height},
                      {"visible", w->visible}, {"minimized", w->minimized}, {"decorated", w->decorated},
                      {"focused", w->focused}, {"maximized", w->maximized}, {"fullscreen", w->fullscreen},
                      {"outer_width", w->outer_width}, {"outer_height", w->outer_height},
                      {"xid", fw.native_id(l).value_or(0)}, {"dragged", fw.dragged(l)}});
    }
    return {{"ok", true}, {"value", list}};
  }
  if (op == "eval") {
    std::string label = req.value("label", "main"), js = req.value("js", "null");
    fw.post_to_main([&fw, done, label, js] {
      fw.eval(label, js, [done](bool ok, const std::string& result) {
        json v = json::parse(result, nullptr, false);
        done->set_value(ok ? json{{"ok", true}, {"value", v.is_discarded() ? json(result) : v}}
                          : json{{"ok", false}, {"error", v.is_discarded() ? json(result) : v}});
      });
    });
  } else if (op == "child") {
    // A child view with a remote page inside a window, as the YouTube web window has one.
    ChildViewConfig c;
    c.label = req.value("child", "test-child");
    c.parent_label = req.value("label", "main");
    c.url = req.value("url", "about:blank");
    c.bounds = {0, 0, 200, 100};
    c.on_title_changed = [](const std::string& t) {
      std::lock_guard lock(g_title_mutex);
      g_child_title = t;
    };
    fw.post_to_main([&fw, done, c] { done->set_value(json{{"ok", fw.create_child_view(c)}}); });
  } else if (op == "child_bounds") {
    // Where a child view lies in its window (logical pixels); null while it is not shown.
    std::string child = req.value("child", "");
    fw.post_to_main([&fw, done, child] {
      auto r = fw.child_allocation(child);
      done->set_value(json{{"ok", true},
                           {"value", r ? json{{"x", r->x}, {"y", r->y}, {"width", r->width}, {"height", r->height}}
                                       : json(nullptr)}});
    });
  } else if (op == "child_title") {
    std::lock_guard lock(g_title_mutex);
    return {{"ok", true}, {"value", g_child_title}};
  } else if (op == "snapshot") {
    std::string label = req.value("label", "main"), path = req.value("path", "/tmp/nuvra-snapshot.png");
    fw.post_to_main([&fw, done, label, path] {
      fw.snapshot(label, path, [done](bool ok, const std::string& error) {
        done->set_value(ok ? json{{"ok", true}} : json{{"ok", false}, {"error", error}});
      });
    });
  } else {
    return {{"ok", false}, {"error", "unknown op"}};
  }
  if (fut.wait_for(answer_wait()) != std::future_status::ready)
    return {{"ok", false}, {"error", "timeout"}};
  return fut.get();
}

void serve(GtkFramework* fw, std::string path) {
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  unlink(path.c_str());
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, 4) != 0) return;
  for (;;) {
    int c = accept4(s, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    std::thread([fw, c] {
      std::string buf;
      char tmp[4096];
      for (;;) {
        ssize_t n = read(c, tmp, sizeof tmp);
        if (n <= 0) break;
        buf.append(tmp, static_cast<size_t>(n));
        size_t nl;
        while ((nl = buf.find('\n')) != std::string::npos) {
          std::string line = buf.substr(0, nl);
          buf.erase(0, nl + 1);
          json req = json::parse(line, nullptr, false);
          json ans = req.is_object() ? handle(*fw, req) : json{{"ok", false}, {"error", "bad request"}};
          std::string out = ans.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
          if (write(c, out.data(), out.size()) < 0) break;
        }
      }
      close(c);
    }).detach();
  }
}
}  // namespace

void start_test_driver(GtkFramework& fw) {
  const char* path = std::getenv("NUVRA_TEST_DRIVER");
  if (!path || !*path) return;
  std::string p = path;
  tasks::spawn_thread("nuvra-test-drv", [&fw, p] { serve(&fw, p); });
}
#else
void start_test_driver(GtkFramework&) {}
#endif

}  // namespace nuvra::platform
