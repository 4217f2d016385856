/*
 * Runs the application from registration to exit code. Registration decides the role: a remote
 * instance only forwards its command line, while the first one runs before_loop, installs signal
 * handlers and enters the loop. The command-line, signal and shutdown handlers share one State,
 * which lets the exit hook run at most once.
 */
#include "platform/gtk/gtk_app.h"

#include <csignal>
#include <cstdio>
#include <glib-unix.h>

namespace nuvra::platform {
namespace {
// Lives on the stack of run_gtk_app and reaches the handlers as a raw pointer, so it must outlast
// the loop.
struct State {
  GtkFramework* fw;
  GtkAppHooks* hooks;
  bool first = true;
  bool exit_requested = false;
};

int on_command_line(GApplication* app, GApplicationCommandLine* cl, gpointer p) {
  auto* s = static_cast<State*>(p);
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(cl, &argc);
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  g_strfreev(argv);
  const gchar* cwd = g_application_command_line_get_cwd(cl);
  std::string dir = cwd ? cwd : "";
  bool first = s->first;
  s->first = false;
  // Without this hold the loop would end once no window kept it alive; nothing here releases it,
  // so ending takes a quit.
  if (first) g_application_hold(app);
  if (s->hooks->on_command_line) s->hooks->on_command_line(*s->fw, args, dir, first);
  return 0;
}

gboolean on_signal(gpointer p) {
  auto* s = static_cast<State*>(p);
  if (!s->exit_requested) {
    s->exit_requested = true;
    if (s->hooks->on_exit_request) s->hooks->on_exit_request(*s->fw);
  }
  s->fw->exit(0);
  // The source stays installed: a repeated signal comes here again, skips the hook and only asks
  // to quit.
  return G_SOURCE_CONTINUE;
}
}  // namespace

int run_gtk_app(int argc, char** argv, const std::string& app_id, PageSource pages, OperationGate gate,
                const std::string& version, GtkAppHooks hooks) {
  GtkApplication* app = gtk_application_new(app_id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  GtkFramework fw(std::move(pages), std::move(gate), version);
  State state{&fw, &hooks};
  g_signal_connect(app, "startup", G_CALLBACK(+[](GApplication* a, gpointer p) {
                     static_cast<GtkFramework*>(p)->init(GTK_APPLICATION(a));
                   }),
                   &fw);
  g_signal_connect(app, "command-line", G_CALLBACK(&on_command_line), &state);
  GError* err = nullptr;
  // In the first instance this emits "startup", so fw.init has run by the time before_loop is
  // called; the handler must be connected earlier.
  if (!g_application_register(G_APPLICATION(app), nullptr, &err)) {
    std::fprintf(stderr, "nie mogę uruchomić aplikacji: %s\n", err ? err->message : "?");
    if (err) g_error_free(err);
    return 101;
  }
  if (g_application_get_is_remote(G_APPLICATION(app))) {
    // The running instance takes our command line; we end here, before any window.
    int rc = g_application_run(G_APPLICATION(app), argc, argv);
    g_object_unref(app);
    return rc;
  }
  if (hooks.before_loop) {
    if (auto failure = hooks.before_loop(fw)) {
      std::fprintf(stderr, "%s\n", failure->c_str());
      std::fflush(stderr);
      return 101;
    }
  }
  // The session's end and terminal signals are exit requests: one final save, then the end.
  g_unix_signal_add(SIGTERM, &on_signal, &state);
  g_unix_signal_add(SIGINT, &on_signal, &state);
  g_unix_signal_add(SIGHUP, &on_signal, &state);
  // Covers a quit that no signal started; after a signal the flag is already set.
  g_signal_connect(app, "shutdown", G_CALLBACK(+[](GApplication*, gpointer p) {
                     auto* s = static_cast<State*>(p);
                     if (!s->exit_requested) {
                       s->exit_requested = true;
                       if (s->hooks->on_exit_request) s->hooks->on_exit_request(*s->fw);
                     }
                   }),
                   &state);
#ifdef NUVRA_TEST_HOOKS
  start_test_driver(fw);
#endif
  int rc = g_application_run(G_APPLICATION(app), argc, argv);
  // A nonzero framework code wins: 3 with rc 0 gives 3, while 0 falls back to rc.
  int code = fw.exit_code() ? fw.exit_code() : rc;
  if (hooks.after_loop) hooks.after_loop(fw, code);
  g_object_unref(app);
  return code;
}

}  // namespace nuvra::platform
