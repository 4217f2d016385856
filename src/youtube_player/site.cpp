/*
 * Gives the public site's origin unless a test build finds a non-empty replacement in the
 * environment.
 */
#include "youtube_player/site.h"

#include <cstdlib>

namespace nuvra::youtube_player {

std::string youtube_site() {
#ifdef NUVRA_TEST_HOOKS
  if (const char* v = std::getenv("NUVRA_TEST_YOUTUBE_SITE"); v && *v) return v;
#endif
  return "https://www.youtube.com";
}

}  // namespace nuvra::youtube_player
