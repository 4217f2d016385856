/*
 * Puts the window's parts into the App. Watch is managed before the event handler and the listener
 * are registered, because both look it up there when they run.
 */
#include "youtube_web/install.h"

#include <memory>

#include "windows/window_hooks.h"
#include "youtube_web/commands.h"
#include "youtube_web/page_report.h"
#include "youtube_web/watch.h"
#include "youtube_web/window_events.h"

namespace nuvra {

Result<void> install_youtube_web(Install& in) {
  App& app = in.app;
  app.manage(std::make_shared<youtube_web::Watch>());
  register_youtube_web_commands(in.commands);
  app.provide(YoutubeWebEvents{.handle = youtube_web::on_youtube_web_event});
  app.listen("tube:command", [&app](const Json& payload) { youtube_web::on_tube_command(app, payload); });
  return {};
}

}  // namespace nuvra
