#pragma once
// The channel between the program and the YouTube web window's page: the page's title reports
// become the window's title and `tube:state`; the windows' `tube:command`s become page scripts.
#include <string>

#include "app/core/app.h"
#include "common/json.h"

namespace nuvra::youtube_web {

// The title-change handler of the page view (main thread).
void on_youtube_page_title(App& app, const std::string& title);

// The backend's listener of `tube:command`: any thread; the page is reached on the main thread.
void on_tube_command(App& app, const Json& payload);

}  // namespace nuvra::youtube_web
