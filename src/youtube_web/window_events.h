#pragma once
// The YouTube web window's own events: a close request hides it and pauses the video, a move is
// snapped and saved once the drag pauses, a resize is saved.
#include <chrono>

#include "app/core/app.h"
#include "platform/framework.h"

namespace nuvra::youtube_web {

// How long the window must rest after a move before it is snapped and its place saved.
inline constexpr std::chrono::milliseconds kMoveRest{110};

// The events of window "youtube-web" (main thread).
void on_youtube_web_event(App& app, const platform::WindowEvent& event);

}  // namespace nuvra::youtube_web
