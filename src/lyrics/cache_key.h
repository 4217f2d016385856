#pragma once
// The name of a track's lyrics cache files: a SHA-256 over its normalised tags and duration, so the
// same track asked for with other letter case or surrounding blanks finds the same files.
#include <string>

namespace nuvra::lyrics {

// The duration in whole seconds, an exact half going to the even neighbour (215.5 and 216.5 give
// 216). The same text is sent to the lyrics service.
std::string duration_text(double seconds);

// 64 lower-case hex digits of SHA-256(artist \0 title \0 album \0 duration text), each of the
// three texts trimmed of Unicode white space and lower-cased with the full Unicode mapping.
std::string lyrics_cache_key(const std::string& artist, const std::string& title, const std::string& album,
                             double duration);

}  // namespace nuvra::lyrics
