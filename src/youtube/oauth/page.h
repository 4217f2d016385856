#pragma once
// The small page the redirect listener answers the browser with: a dark page with the title and
// the message in green monospace, always with status 200.
#include <string>
#include <string_view>

namespace nuvra::oauth {

// The complete HTTP response (status line, headers, body). The title and the message are escaped.
std::string oauth_page(std::string_view title, std::string_view message);

}  // namespace nuvra::oauth
