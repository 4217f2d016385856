#pragma once
// The YouTube web window "youtube-web": one window holding the program's frame page, which draws
// the title bar and a bezel with an opening (the hole), and over the hole the child view
// "youtube-page" with a watch page of the video site.
#include <string>

#include "app/core/app.h"
#include "common/result.h"
#include "platform/framework.h"

namespace nuvra::youtube_web {

inline constexpr const char* kWindow = "youtube-web";
inline constexpr const char* kPage = "youtube-page";
inline constexpr std::string_view kLog = "nuvra_lib::youtube_web";

// Shows the video in the window: navigates the existing page, or builds the window; when the
// window cannot be built, the watch page opens in the user's browser. Runs off the main thread.
Result<void> youtube_watch(App& app, const std::string& video);

// Builds the window hidden with both views, at its place beside the main window, with the skin's
// effects and a fresh move counter. Main thread. The error is the framework's; a window left
// half-built is the caller's to destroy.
Result<void> open_youtube_web(App& app, const std::string& address);

// Places the page over the hole the frame page reports (its CSS pixels, the window's logical
// pixels). Nothing to place before the page exists.
Result<void> youtube_web_hole(App& app, double x, double y, double width, double height);

// The bounds of the page for a reported hole: negative positions become 0, sizes below 1 become 1.
// None when a number is not finite.
std::optional<platform::Rect> hole_bounds(double x, double y, double width, double height);

}  // namespace nuvra::youtube_web
