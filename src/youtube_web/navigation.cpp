/*
 * Parses an address with GLib and tries the load rules in turn: the frames' own documents, the
 * site's origin, then https hosts of the listed domains. A new-window request skips all of these.
 * What no rule lets in gets one last test, which picks the browser or refusal.
 */
#include "youtube_web/navigation.h"

#include <glib.h>

#include "youtube_web/domains.h"

namespace nuvra::youtube_web {
namespace {

struct Parsed {
  std::string scheme, host;
  int port = -1;
};

std::optional<Parsed> parse(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return std::nullopt;
  Parsed p;
  if (const char* s = g_uri_get_scheme(uri)) p.scheme = s;
  if (const char* h = g_uri_get_host(uri)) p.host = h;
  p.port = g_uri_get_port(uri);
  g_uri_unref(uri);
  for (char& c : p.scheme) c = g_ascii_tolower(c);
  for (char& c : p.host) c = g_ascii_tolower(c);
  return p;
}

bool same_origin(const Parsed& a, const std::optional<Parsed>& b) {
  return b && !a.host.empty() && a.scheme == b->scheme && a.host == b->host && a.port == b->port;
}

// A frame's own empty or script-made document: it loads nothing from anywhere.
bool own_document(const std::string& url) {
  return url == "about:blank" || url == "about:srcdoc" || url.rfind("blob:", 0) == 0;
}

}  // namespace

Verdict judge_navigation(const platform::ChildNavigation& n, const NavigationRules& rules,
                         std::optional<std::uint64_t> last_opened) {
  auto url = parse(n.url);
  if (!url) return Verdict::Refuse;
  if (!n.new_window) {
    if (own_document(n.url)) return Verdict::Load;
    if (same_origin(*url, parse(rules.site_origin))) return Verdict::Load;
    if (url->scheme == "https")
      for (const auto& domain : rules.domains)
        if (host_in_domain(url->host, domain)) return Verdict::Load;
  }
  // Action 0 never counts as fresh. After action 7 has opened a link, a second request with 7 is
  // refused and one with 8 passes.
  const bool fresh_action = n.user_action > 0 && (!last_opened || *last_opened != n.user_action);
  if (url->scheme == "https" && !url->host.empty() && n.user_gesture && fresh_action) return Verdict::OpenInBrowser;
  return Verdict::Refuse;
}

}  // namespace nuvra::youtube_web
