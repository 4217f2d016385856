#pragma once
// The navigation filter of the YouTube web window's page: what may load in the view, what goes to
// the user's browser, what is refused.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/framework.h"

namespace nuvra::youtube_web {

enum class Verdict {
  Load,           // the view goes there
  OpenInBrowser,  // refused in the view; the address goes to the user's browser
  Refuse,         // refused, nothing else happens
};

struct NavigationRules {
  std::vector<std::string> domains;  // https pages of these domains and their subdomains load
  std::string site_origin;           // the video site's origin: its pages load (a test build's stand-in)
};

// Pages of the rules' domains over https (and of the site's own origin) load in the view, as do the
// frames' own blank documents. Anything else, and every new-window request, is refused; it goes to
// the browser only when it is an https address, the user asked for it (a click or key press, not
// the page's script) and that same user action has opened nothing yet (`last_opened`), so a page
// can never open a stream of browser tabs.
Verdict judge_navigation(const platform::ChildNavigation& navigation, const NavigationRules& rules,
                         std::optional<std::uint64_t> last_opened);

}  // namespace nuvra::youtube_web
