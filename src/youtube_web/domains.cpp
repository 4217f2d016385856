/*
 * Builds watch addresses and matches host names against domains by comparing their ends.
 */
#include "youtube_web/domains.h"

#include <glib.h>

#include "youtube_player/site.h"

namespace nuvra::youtube_web {

const std::vector<std::string>& youtube_web_domains() {
  static const std::vector<std::string> domains = {"youtube.com", "accounts.google.com", "gstatic.com",
                                                   "googlevideo.com", "ytimg.com"};
  return domains;
}

std::string watch_address(std::string_view video) {
  return youtube_player::youtube_site() + "/watch?v=" + std::string(video);
}

bool host_in_domain(std::string_view host, std::string_view domain) {
  // The length test also keeps the subtraction below from wrapping round.
  if (domain.empty() || host.size() < domain.size()) return false;
  const std::string_view tail = host.substr(host.size() - domain.size());
  if (g_ascii_strncasecmp(tail.data(), domain.data(), domain.size()) != 0) return false;
  return host.size() == domain.size() || host[host.size() - domain.size() - 1] == '.';
}

}  // namespace nuvra::youtube_web
