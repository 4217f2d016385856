#pragma once
// The video site's addresses. Test builds take a stand-in site on this machine from
// NUVRA_TEST_YOUTUBE_SITE (for example "http://127.0.0.1:8123").
#include <string>

namespace nuvra::youtube_player {

// The video site's origin, without a trailing "/".
std::string youtube_site();

}  // namespace nuvra::youtube_player
