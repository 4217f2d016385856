#pragma once
// A video id of the video site: exactly 11 characters, each an ASCII letter, an ASCII digit, "-"
// or "_". Every id that comes from a page is checked with this before it reaches an address or a
// script.
#include <string_view>

namespace nuvra::youtube_player {

inline bool is_video_id(std::string_view id) {
  if (id.size() != 11) return false;
  for (char c : id) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace nuvra::youtube_player
