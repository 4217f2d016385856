/*
 * Reads the arguments of two commands and passes them to the web window's functions. An argument
 * that cannot be read ends the call with its own error before the window function is called.
 */
#include "youtube_web/commands.h"

#include "youtube_web/web_window.h"

namespace nuvra {

void register_youtube_web_commands(CommandTable& table) {
  table.add("youtube_watch", [](Call& c) -> Answer {
    auto video = c.arg<std::string>("video");
    if (!video) return video.take_error();
    if (auto r = youtube_web::youtube_watch(c.app, *video); !r) return r.take_error();
    // Success has no value to report, so the answer is null.
    return nullptr;
  }, {.mode = RunMode::Task});
  table.add("youtube_web_hole", [](Call& c) -> Answer {
    // Read one by one, so of several bad arguments the first in the order x, y, width, height is
    // reported.
    auto x = c.arg<double>("x");
    if (!x) return x.take_error();
    auto y = c.arg<double>("y");
    if (!y) return y.take_error();
    auto width = c.arg<double>("width");
    if (!width) return width.take_error();
    auto height = c.arg<double>("height");
    if (!height) return height.take_error();
    if (auto r = youtube_web::youtube_web_hole(c.app, *x, *y, *width, *height); !r) return r.take_error();
    return nullptr;
  }, {.mode = RunMode::Sync});
}

}  // namespace nuvra
