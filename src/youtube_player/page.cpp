/*
 * Measures the embedded page as the distance between two external symbols, so its text needs no
 * terminating NUL.
 */
#include "youtube_player/page.h"

extern "C" const char nuvra_youtube_player_page[];
extern "C" const char nuvra_youtube_player_page_end[];

namespace nuvra::youtube_player {

std::string_view youtube_player_page() {
  return {nuvra_youtube_player_page, static_cast<std::size_t>(nuvra_youtube_player_page_end - nuvra_youtube_player_page)};
}

}  // namespace nuvra::youtube_player
