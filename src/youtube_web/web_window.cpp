/*
 * Builds the window with its page view, sends videos to it and keeps the page over the hole.
 * youtube_watch checks the id and the address, resets the shared Watch, then either navigates the
 * existing page or calls open_youtube_web; if building fails it falls back to the browser. Window
 * and view work goes through on_main, which waits for the main thread, so the results can be read
 * right after it. The page's navigations and title changes come back through the two callbacks set
 * in open_youtube_web.
 */
#include "youtube_web/web_window.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>

#include "common/saturate.h"
#include "platform/log.h"
#include "windows/placement.h"
#include "windows/window_hooks.h"
#include "windows/window_ops.h"
#include "youtube_player/site.h"
#include "youtube_player/video_id.h"
#include "youtube_web/domains.h"
#include "youtube_web/navigation.h"
#include "youtube_web/page_report.h"
#include "youtube_web/page_state.h"
#include "youtube_web/watch.h"

namespace nuvra::youtube_web {
namespace {

// Calls directly when already on the main thread, where waiting for that same thread would never
// end. Since the call has finished on return, callers may capture their locals by reference.
void on_main(platform::Framework& fw, const std::function<void()>& fn) {
  if (fw.on_main_thread())
    fn();
  else
    fw.run_on_main_sync(fn);
}

// Parses the address just to learn whether GLib accepts it, and puts GLib's reason into the error.
// The parsed result is released at once.
Result<void> check_address(const std::string& address) {
  GError* error = nullptr;
  GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, &error);
  if (!uri) {
    std::string cause = error && error->message ? error->message : "nieznany błąd";
    if (error) g_error_free(error);
    return fail("zły adres filmu: " + cause);
  }
  g_uri_unref(uri);
  return {};
}

// The view's navigation filter. One user action opens at most one outside link; the last action
// that did is kept here (the filter runs on the main thread only).
std::function<bool(const platform::ChildNavigation&)> navigation_filter(App& app) {
  // Held through a pointer so that copies of the returned function share one memory of the last
  // action.
  auto last_opened = std::make_shared<std::optional<std::uint64_t>>();
  NavigationRules rules{youtube_web_domains(), youtube_player::youtube_site()};
  return [&app, last_opened, rules](const platform::ChildNavigation& n) {
    switch (judge_navigation(n, rules, *last_opened)) {
      case Verdict::Load:
        return true;
      case Verdict::OpenInBrowser:
        *last_opened = n.user_action;
        (void)app.fw().open_uri(n.url);
        return false;
      case Verdict::Refuse:
        return false;
    }
    return false;
  };
}

}  // namespace

std::optional<platform::Rect> hole_bounds(double x, double y, double width, double height) {
  // Comes before the clamping because comparisons with NaN are false, so std::max gives no
  // dependable answer for it. After it, (-4, 22, 0, 256) becomes {0, 22, 1, 256}.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height))
    return std::nullopt;
  return platform::Rect{saturate_cast<int>(std::max(x, 0.0)), saturate_cast<int>(std::max(y, 0.0)),
                        saturate_cast<int>(std::max(width, 1.0)), saturate_cast<int>(std::max(height, 1.0))};
}

Result<void> open_youtube_web(App& app, const std::string& address) {
  auto& fw = app.fw();
  platform::WindowConfig w;
  w.label = kWindow;
  w.title = "YouTube";
  w.width = 360;
  w.height = 284;
  w.min_width = 260;
  w.min_height = 222;
  w.decorations = false;
  w.transparent = true;
  // Stays hidden until youtube_watch shows it, so the placing and the skin's effects come first.
  w.visible = false;
  w.gl = true;  // the remote page's video plays over this window
  if (!fw.create_window(w)) return fail("nie można utworzyć okna " + std::string(kWindow));

  platform::ChildViewConfig page;
  page.label = kPage;
  page.parent_label = kWindow;
  page.url = address;
  // A first place until the frame page reports its hole: 6 + 348 leaves 6 of the width of 360, and
  // 22 + 256 leaves 6 of the height of 284.
  page.bounds = {6, 22, 348, 256};
  page.init_script = page_state_script(youtube_player::youtube_site(), youtube_web_domains().front());
  page.allow_navigation = navigation_filter(app);
  page.on_title_changed = [&app](const std::string& title) { on_youtube_page_title(app, title); };
  if (!fw.create_child_view(page)) return fail("nie można dodać widoku strony " + std::string(kPage));

  place_youtube_web(app, kWindow);
  app.port<SkinEffects>().apply(kWindow);
  Watch& watch = app.state<Watch>();
  std::lock_guard lock(watch.mutex);
  // A new counter, not a reset one: debounce threads of an earlier window hold the old counter and
  // cannot mistake this window's numbers for theirs.
  watch.moves = std::make_shared<std::atomic<std::uint64_t>>(0);
  return {};
}

Result<void> youtube_watch(App& app, const std::string& video) {
  if (!youtube_player::is_video_id(video)) return fail("nieprawidłowy identyfikator filmu YouTube");
  const std::string address = watch_address(video);
  if (auto r = check_address(address); !r) return r;
  {
    // Each video reports its own end, also when the previous one ended last, and plays at the
    // player's volume.
    Watch& watch = app.state<Watch>();
    // The lock must end with this block. The title handler and open_youtube_web take the same
    // mutex on the main thread, so holding it while on_main waits for that thread could block both
    // for good.
    std::lock_guard lock(watch.mutex);
    watch.ended = false;
    watch.volume_due = true;
  }
  auto& fw = app.fw();
  bool navigated = false, page_exists = false;
  on_main(fw, [&] {
    // Both must exist; a window without its page counts as no page and leads to a new build.
    page_exists = fw.window(kWindow) && fw.has_child_view(kPage);
    if (page_exists) navigated = fw.load_child(kPage, address);
  });
  // The page was there but did not take the address. This is reported as an error, with no rebuild
  // and no browser.
  if (page_exists && !navigated) return fail("nie mogę przejść do filmu: widok strony zniknął");
  if (!page_exists) {
    Result<void> opened;
    on_main(fw, [&] { opened = open_youtube_web(app, address); });
    if (!opened) {
      log::warn(kLog, "nie mogę otworzyć okna YouTube (" + opened.error() + ") — otwieram przeglądarkę");
      on_main(fw, [&] {
        // Removes what a failed build left behind, for example a window whose page view could not
        // be added.
        if (fw.window(kWindow)) fw.destroy(kWindow);
      });
      std::string cause;
      if (!fw.open_uri(address, &cause)) return fail("nie mogę otworzyć filmu w przeglądarce: " + cause);
      // Opening the browser counts as success, so the caller does not learn that the window is
      // missing.
      return {};
    }
  }
  (void)window_show(app, kWindow);
  bring_on_screen(app, {kWindow});
  (void)window_focus(app, kWindow);
  return {};
}

Result<void> youtube_web_hole(App& app, double x, double y, double width, double height) {
  auto& fw = app.fw();
  bool exists = false;
  on_main(fw, [&] { exists = fw.has_child_view(kPage); });
  // Tested before the numbers, so without a page even a hole that is not finite gives success.
  if (!exists) return {};
  auto bounds = hole_bounds(x, y, width, height);
  if (!bounds) return fail("nieprawidłowe położenie strony");
  on_main(fw, [&] { fw.set_child_bounds(kPage, *bounds); });
  return {};
}

}  // namespace nuvra::youtube_web
