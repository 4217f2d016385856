#include "youtube_web/page_report.h"

#include <cmath>
#include <mutex>
#include <optional>

#include "youtube_web/page_commands.h"
#include "youtube_web/page_state.h"
#include "youtube_web/watch.h"
#include "youtube_web/web_window.h"

namespace nuvra::youtube_web {

void on_youtube_page_title(App& app, const std::string& title) {
  auto report = read_page_title(title);
  app.fw().set_title(kWindow, report.label);
  app.emit_to(kWindow, "youtube-web:title", report.label);
  if (!report.state) return;
  const Reported& s = *report.state;
  bool ended = s.ended;
  std::optional<double> volume;
  if (Watch* watch = app.try_state<Watch>()) {
    std::lock_guard lock(watch->mutex);
    // An end is reported once, and never for an advert.
    ended = s.ended && !s.ad && !watch->ended;
    watch->ended = s.ended;
    // The site's player sets a volume of its own when it starts: ours follows once it plays.
    if (watch->volume_due && s.playing && watch->volume) {
      volume = watch->volume;
      watch->volume_due = false;
    }
  }
  if (volume)
    if (auto script = youtube_page_script(TubeCommand{"volume", 0, *volume})) app.fw().eval_in_child(kPage, *script);
  app.emit("tube:state", tube_state(s.ad ? 0 : s.p, s.ad ? 0 : s.d, s.playing, ended));
}

void on_tube_command(App& app, const Json& payload) {
  auto command = read_tube_command(payload);
  if (!command) return;
  if (command->kind == "volume" && std::isfinite(command->value))
    if (Watch* watch = app.try_state<Watch>()) {
      std::lock_guard lock(watch->mutex);
      watch->volume = command->value;
    }
  auto& fw = app.fw();
  auto act = [&app, command = *command] {
    auto& fw = app.fw();
    if (!fw.window(kWindow) || !fw.has_child_view(kPage)) return;
    // The screen shows something else now: the web video stops and its window goes away.
    if (command.kind == "load" || command.kind == "cover" || command.kind == "playlist") {
      fw.eval_in_child(kPage, std::string(kPauseAnyVideo));
      fw.hide(kWindow);
      return;
    }
    auto w = fw.window(kWindow);
    if (!w || !w->visible) return;
    if (auto script = youtube_page_script(command)) fw.eval_in_child(kPage, *script);
  };
  if (fw.on_main_thread())
    act();
  else
    fw.post_to_main(act);
}

}  // namespace nuvra::youtube_web
