#pragma once
// Where the YouTube web window's page may go: the video site's watch pages and the domains its
// pages need (sign-in, static files, video streams, pictures).
#include <string>
#include <string_view>
#include <vector>

namespace nuvra::youtube_web {

// YOUTUBE_WEB_DOMAINS, in order: the video site's domain first (the page script's host test), then
// the sign-in, static-content, video-stream and picture domains.
const std::vector<std::string>& youtube_web_domains();

// YOUTUBE_SITE + "/watch?v=" + the id (checked by the caller).
std::string watch_address(std::string_view video);

// Whether `host` is `domain` or a subdomain of it at any depth. Host names compare without case.
bool host_in_domain(std::string_view host, std::string_view domain);

}  // namespace nuvra::youtube_web
