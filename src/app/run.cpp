#include "app/run.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include <unistd.h>

#include "app/core/dispatcher.h"
#include "app/deep_links.h"
#include "app/installers.h"
#include "app/setup.h"
#include "appconfig/app_context.h"
#include "appconfig/permissions.h"
#include "deconstruct/cache/analysis_cache.h"
#include "platform/child_process.h"
#include "platform/gtk/gtk_app.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/tasks.h"

namespace nuvra {
namespace {

void set_default_env(const char* name, const char* value) {
  if (!std::getenv(name)) setenv(name, value, 1);
}

// The context is built on a thread of its own with an 8 MiB stack, and joined.
std::optional<appconfig::AppContext> build_context_on_thread(const assets::AssetTable& table) {
  std::optional<appconfig::AppContext> ctx;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8u * 1024u * 1024u);
  struct Job {
    const assets::AssetTable* table;
    std::optional<appconfig::AppContext>* out;
  } job{&table, &ctx};
  pthread_t tid;
  int rc = pthread_create(
      &tid, &attr,
      [](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        tasks::set_thread_name("nuvra-context");
        *j->out = appconfig::build_app_context(*j->table);
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::nullopt;
  pthread_join(tid, nullptr);
  return ctx;
}

}  // namespace

int run(int argc, char** argv) {
  setenv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS",
         "--autoplay-policy=no-user-gesture-required --force_high_performance_gpu --ignore-gpu-blocklist", 1);
  // X11 gives windows global positions, which docking needs; some GPU drivers show blank views
  // with the DMA-BUF renderer.
  set_default_env("GDK_BACKEND", "x11");
  set_default_env("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  // The pages' scripts are small and run in bursts (a folder arriving, a window opening): the
  // engine's top optimising tier spent more on compiling them, and kept more memory for its code
  // and the compiler's own pages, than its faster code gave back. The tiers below it stay.
  set_default_env("JSC_useFTLJIT", "0");

  static const assets::AssetTable table(assets::embedded_assets());
  auto pages = [](const std::string& path) -> std::optional<platform::PageFile> {
    auto f = assets::serve_page_file(table, path);
    if (!f) return std::nullopt;
    return platform::PageFile{std::move(f->bytes), std::move(f->content_type)};
  };

  std::unique_ptr<App> app;
  static CommandTable commands;
  std::optional<appconfig::AppContext> context;

  platform::GtkAppHooks hooks;
  hooks.before_loop = [&](platform::GtkFramework& fw) -> std::optional<std::string> {
#ifdef NUVRA_TEST_HOOKS
    if (const char* f = std::getenv("NUVRA_TEST_FAIL_STARTUP"); f && *f) return std::string(f);
#endif
    app = std::make_unique<App>(fw);
    tasks::start();
    if (auto r = install_features(*app, commands); !r) return r.error();
    for (const auto& p : commands.problems()) log::error("nuvra_lib", p);
    fw.on_command = [&](platform::IpcCall call) {
      if (!dispatch_command(*app, commands, call)) call.reply(false, Json(text_not_found(call.command)).dump());
    };
    fw.on_page_event = [&](const std::string&, const std::string& event, const std::string& payload) {
      Json p = Json::parse(payload, nullptr, false);
      app->deliver_to_listeners(event, p.is_discarded() ? Json() : p);
    };
    context = build_context_on_thread(table);
    if (!context) return std::string("nie mogę uruchomić wątku kontekstu");
    return std::nullopt;
  };
  hooks.on_command_line = [&](platform::GtkFramework& fw, const std::vector<std::string>& args,
                              const std::string& cwd, bool first) {
    if (!first) {
      // Whatever a second launch brings with it, the running player goes on playing.
      try {
        on_second_launch(*app, args, cwd);
      } catch (const std::exception& e) {
        log::warn("nuvra_lib", std::string("pomijam drugie uruchomienie: ") + e.what());
      }
      return;
    }
    if (auto dir = paths::log_dir()) log::init(*dir, log::Level::Warn);
    fw.create_window(context->main_window);
    if (auto r = setup(*app, args, cwd); !r) {
      std::fprintf(stderr, "%s\n", r.error().c_str());
      std::exit(101);
    }
  };
  hooks.on_exit_request = [&](platform::GtkFramework&) {
    if (app) on_exit_request(*app);
  };
  hooks.after_loop = [&](platform::GtkFramework&, int code) {
    if (!app) return;
    // The state is saved (on_exit_request ran before the loop ended) and every log line is
    // already on disk. Pool jobs, folder scans, the caption fix and second-launch adds may still
    // be running, holding the App and the framework; tearing those down under them is a
    // use-after-free. Nothing left needs a destructor, so the process ends here, as it stands.
    std::fflush(stdout);
    std::fflush(stderr);
    // An add-on still working for the player ends with it, and so does the samples file of its
    // analysis.
    platform::end_child_processes();
    if (auto cache = deconstruct::stem_cache_dir()) deconstruct::remove_samples_files(*cache);
    _exit(code);
  };
  return platform::run_gtk_app(argc, argv, paths::kIdentifier, pages, &appconfig::operation_allowed, "1.1.0",
                               std::move(hooks));
}

}  // namespace nuvra
